// Where a rule that reaches the rule tree goes: a save of the shown rule into the item it was
// opened from, a save under another name beside it, the save that opening makes, and rules
// without origin by their names.
#include <gtest/gtest.h>

#include <QString>
#include <set>
#include <string>
#include <vector>

#include "app/library/RulePlacement.h"

namespace {

using rule_placement::Action;
using rule_placement::Folder;
using rule_placement::Origin;

const std::string kOld(32, 'O');
const std::string kNew(32, 'N');

TEST(RulePlacement, SavesUpdateTheirOriginAndOtherRulesGoByTheirNames) {
    // Origins: a teacher's rule in a folder of the teacher's own (the head shows its title
    // only), one in the folders of a grade, the built-in default "Sums", and a teacher's rule
    // in the template folder.
    const Origin own{true, false, kOld, L"三步混合运算"};
    const Origin graded{true, false, kOld, L"[二年级]加法"};
    const Origin fixed{false, true, kOld, L"Sums"};
    const Origin ownTemplate{true, true, kOld, L"Sums(2)"};
    struct Case {
        const char* what;
        std::wstring name;
        std::string key;
        const Origin* origin;
        bool opening;
        Action action;
        Folder folder;
        std::vector<std::wstring> groups;
        std::wstring itemName;
    };
    const std::vector<Case> cases = {
        {"unchanged", L"三步混合运算", kOld, &own, false, Action::kNone, Folder::kNamed, {}, L""},
        {"changed", L"三步混合运算", kNew, &own, false, Action::kUpdate, Folder::kNamed, {}, L""},
        {"opened, normalised",
         L"三步混合运算",
         kNew,
         &own,
         true,
         Action::kUpdate,
         Folder::kNamed,
         {},
         L""},
        {"retitled", L"三步", kNew, &own, false, Action::kAdd, Folder::kOrigin, {}, L"三步"},
        {"retitled in its grade",
         L"[二年级]减法",
         kNew,
         &graded,
         false,
         Action::kAdd,
         Folder::kOrigin,
         {},
         L"减法"},
        {"another grade",
         L"[三年级][上册]加法",
         kNew,
         &graded,
         false,
         Action::kAdd,
         Folder::kNamed,
         {L"三年级", L"上册"},
         L"加法"},
        {"a grade chosen",
         L"[一年级]三步混合运算",
         kNew,
         &own,
         false,
         Action::kAdd,
         Folder::kNamed,
         {L"一年级"},
         L"三步混合运算"},
        {"opened, renamed", L"三步", kNew, &own, true, Action::kNone, Folder::kNamed, {}, L""},
        {"default unchanged", L"Sums", kOld, &fixed, false, Action::kNone, Folder::kNamed, {}, L""},
        {"default changed",
         L"Sums",
         kNew,
         &fixed,
         false,
         Action::kAdd,
         Folder::kTemplate,
         {},
         L"Sums"},
        {"default opened", L"Sums", kNew, &fixed, true, Action::kNone, Folder::kNamed, {}, L""},
        {"default retitled",
         L"Mine",
         kNew,
         &fixed,
         false,
         Action::kAdd,
         Folder::kNamed,
         {},
         L"Mine"},
        {"teacher's template",
         L"Sums(2)",
         kNew,
         &ownTemplate,
         false,
         Action::kUpdate,
         Folder::kNamed,
         {},
         L""},
        {"teacher's template retitled",
         L"Mine",
         kNew,
         &ownTemplate,
         false,
         Action::kAdd,
         Folder::kNamed,
         {},
         L"Mine"},
        {"no origin", L"Mine", kNew, nullptr, false, Action::kAdd, Folder::kNamed, {}, L"Mine"},
        {"no origin, graded",
         L"[二年级][上册][x]Mine",
         kNew,
         nullptr,
         false,
         Action::kAdd,
         Folder::kNamed,
         {L"二年级", L"上册"},
         L"[x]Mine"},
        {"no origin, a template's name",
         L"Sums",
         kOld,
         nullptr,
         false,
         Action::kAdd,
         Folder::kTemplate,
         {},
         L"Sums"},
        {"no origin, a template's name with a grade",
         L"[二年级]Sums",
         kNew,
         nullptr,
         false,
         Action::kAdd,
         Folder::kNamed,
         {L"二年级"},
         L"Sums"},
        {"no origin, opened", L"Mine", kNew, nullptr, true, Action::kNone, Folder::kNamed, {}, L""},
    };
    const std::set<std::wstring> templates = {L"Sums"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const rule_placement::Placement placement =
            rule_placement::Place(c.name, c.key, c.origin, c.opening, templates, 2);
        EXPECT_EQ(placement.action, c.action);
        if (placement.action != Action::kAdd)
            continue;
        EXPECT_EQ(placement.folder, c.folder);
        EXPECT_EQ(placement.groups, c.groups);
        EXPECT_EQ(QString::fromStdWString(placement.name), QString::fromStdWString(c.itemName));
    }
}

}  // namespace
