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

// Only equality of these keys matters to the cases. Each origin below holds kOld, so a case that
// has an origin and passes kOld saves unchanged content, and one that passes kNew saves changed
// content.
const std::string kOld(32, 'O');
const std::string kNew(32, 'N');

// Each row calls Place once with a name, a key, an optional origin and the opening flag, and
// states the action expected. Rows differ from a neighbour in few inputs, so a failing row, named
// by its trace, points to the rule that broke.
TEST(RulePlacement, SavesUpdateTheirOriginAndOtherRulesGoByTheirNames) {
    // Origins: a teacher's rule in a folder of the teacher's own (the head shows its title
    // only), one in the folders of a grade, the built-in default "Sums", and a teacher's rule
    // in the template folder.
    const Origin own{true, false, kOld, L"三步混合运算"};
    const Origin graded{true, false, kOld, L"[二年级]加法"};
    // The first flag is what separates this origin from the teacher's template rule below. A
    // changed save under the same name gives kAdd in the template folder here, because the default
    // itself must stay, but kUpdate there.
    const Origin fixed{false, true, kOld, L"Sums"};
    const Origin ownTemplate{true, true, kOld, L"Sums(2)"};
    // A teacher's rule in 一年级/上册/我的练习, and one an earlier build named with a group.
    const Origin deeper{true, false, kOld, L"[一年级][上册]加A"};
    // The bracket inside the group means this name cannot be split into folders. It can still be
    // the title of an existing item, so saving under exactly this name must update the item and
    // not be refused.
    const Origin odd{true, false, kOld, L"[a[b]x"};
    struct Case {
        const char* what;
        std::wstring name;
        std::string key;
        // Points to one of the locals above, so those must outlive the table. Null stands for a
        // rule that was opened from no item.
        const Origin* origin;
        // With this flag set, no row expects kAdd or kRefused: the result is kUpdate when the
        // teacher's rule still has its name, and otherwise kNone.
        bool opening;
        Action action;
        // Rows that expect kRefused leave out this field and the two after it, since they are
        // compared for kAdd alone.
        Folder folder = Folder::kNamed;
        std::vector<std::wstring> groups = {};
        std::wstring itemName = {};
    };
    // For a new name, the leading groups decide between kOrigin and kNamed. From "[一年级][上册]加A",
    // the name "[一年级][上册][复习]加B" repeats both shown groups, so it goes to the origin's folder with
    // only 复习 left over as a group. From "[二年级]加法", the name "[三年级][上册]加法" differs in its grade,
    // so all its groups are kept and the origin's folder plays no part.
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
        {"no origin, a whole path",
         L"[二年级][上册][x]Mine",
         kNew,
         nullptr,
         false,
         Action::kAdd,
         Folder::kNamed,
         {L"二年级", L"上册", L"x"},
         L"Mine"},
        {"no origin, empty and blank groups",
         L"[][上册][ ][\u3000]Mine",
         kNew,
         nullptr,
         false,
         Action::kAdd,
         Folder::kNamed,
         {L"上册"},
         L"Mine"},
        {"retitled below grade and term",
         L"[一年级][上册]加B",
         kNew,
         &deeper,
         false,
         Action::kAdd,
         Folder::kOrigin,
         {},
         L"加B"},
        {"retitled, a group typed first",
         L"[一年级][上册][复习]加B",
         kNew,
         &deeper,
         false,
         Action::kAdd,
         Folder::kOrigin,
         {L"复习"},
         L"加B"},
        {"a group typed in a title without grade",
         L"[复习]三步",
         kNew,
         &own,
         false,
         Action::kAdd,
         Folder::kNamed,
         {L"复习"},
         L"三步"},
        {"a bracket in a group", L"[a[b]Mine", kNew, nullptr, false, Action::kRefused},
        {"a bracket in a typed group", L"[一年级][上册][a[b]加B", kNew, &deeper, false,
         Action::kRefused},
        {"as opened, never refused", L"[a[b]x", kNew, &odd, false, Action::kUpdate},
        {"opened, never refused", L"[a[b]y", kNew, &odd, true, Action::kNone},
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
    // A template name matches only when the rule's name has no groups: "Sums" without origin goes
    // to kTemplate, while "[二年级]Sums" goes to a folder 二年级 as kNamed.
    const std::set<std::wstring> templates = {L"Sums"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const rule_placement::Placement placement =
            rule_placement::Place(c.name, c.key, c.origin, c.opening, templates, 2);
        EXPECT_EQ(placement.action, c.action);
        // Folder, groups and name are checked only for an added item, so the values that other
        // rows give for them are placeholders.
        if (placement.action != Action::kAdd)
            continue;
        EXPECT_EQ(placement.folder, c.folder);
        EXPECT_EQ(placement.groups, c.groups);
        EXPECT_EQ(QString::fromStdWString(placement.name), QString::fromStdWString(c.itemName));
    }
}

// A rule name as folders and a name, bounded as names from outside must be; the name the head
// is given for an item; and where items that earlier builds named with groups belong.
TEST(RulePlacement, NamesAreFolderPathsAndItemNamesHoldNone) {
    using rule_placement::NamePath;
    // Built from the limit itself, so the rows stay on the boundary if the constant changes: this
    // length must be accepted, and one more character refused.
    const std::wstring longest(rule_placement::kMaxFolderName, L'长');
    std::wstring deepest, tooDeep;
    std::vector<std::wstring> deepFolders;
    // Produces "[0][1]..." with exactly as many groups as a path may have, along with the folder
    // list expected from it.
    for (size_t i = 0; i < rule_placement::kMaxPathFolders; ++i) {
        deepest += L"[" + std::to_wstring(i) + L"]";
        deepFolders.push_back(std::to_wstring(i));
    }
    tooDeep = deepest + L"[x]";
    struct Split {
        std::wstring name;
        bool ok;
        std::vector<std::wstring> folders;
        std::wstring itemName;
    };
    // Only closed groups at the start become folders. "加法[20以内]" has its group at the end and
    // "[abc" never closes, so both are plain names and still succeed. Failure is kept for groups
    // that cannot be folders: too long, too many, or holding a bracket, as in "[[x]]y".
    const std::vector<Split> splits = {
        {L"[一年级][上册][我的练习]加法", true, {L"一年级", L"上册", L"我的练习"}, L"加法"},
        {L"加法[20以内]", true, {}, L"加法[20以内]"},
        {L"[abc", true, {}, L"[abc"},
        {L"[" + longest + L"]x", true, {longest}, L"x"},
        {deepest + L"x", true, deepFolders, L"x"},
        {L"[" + longest + L"长]x", false, {}, L""},
        {tooDeep + L"x", false, {}, L""},
        {L"[[x]]y", false, {}, L""},
    };
    for (const Split& c : splits) {
        SCOPED_TRACE(QString::fromStdWString(c.name).left(40).toStdString());
        NamePath path;
        // An assertion, because the path is not worth comparing after a wrong answer. It ends the
        // whole test, so later rows do not run.
        ASSERT_EQ(rule_placement::SplitName(c.name, &path), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(path.folders, c.folders);
        EXPECT_EQ(path.name, c.itemName);
        // Joining must give back the exact input. This can be asked of every accepted row because
        // none of them contains an empty or blank group.
        EXPECT_EQ(rule_placement::JoinName(path.folders, path.name), c.name);
    }

    // The third folder is dropped, so a head name alone cannot tell where a deeper item stands.
    // That is why Place also takes the origin.
    EXPECT_EQ(rule_placement::HeadName({L"一年级", L"上册", L"我的练习"}, L"加A", 2),
              L"[一年级][上册]加A");
    EXPECT_EQ(rule_placement::HeadName({L"我的练习"}, L"加A", 2), L"[我的练习]加A");
    EXPECT_EQ(rule_placement::HeadName({}, L"加A", 2), L"加A");

    struct Stored {
        std::vector<std::wstring> folders;
        std::wstring name;
        bool placed;
        std::vector<std::wstring> below;  // folders below the item's own
        std::wstring itemName;
    };
    const std::vector<std::wstring> mine = {L"一年级", L"上册", L"我的练习"};
    // Groups that repeat the end of the item's own folders are dropped, and the rest lie below it.
    // In 一年级/上册/A/B, "[A][B]加F" leaves no folders. The first two folders do not count as repeated:
    // in 练习 alone, "[练习]x" still asks for a folder 练习 below. A name without groups, with a group
    // that cannot be split, or with only a blank after its groups is not placed.
    const std::vector<Stored> stored = {
        {mine, L"[我的练习]加B", true, {}, L"加B"},
        {mine, L"[我的练习][我的练习]加C", true, {}, L"加C"},
        {mine, L"[复习]加D", true, {L"复习"}, L"加D"},
        {mine, L"[我的练习][复习]加E", true, {L"复习"}, L"加E"},
        {{L"一年级", L"上册", L"A", L"B"}, L"[A][B]加F", true, {}, L"加F"},
        {{L"一年级", L"上册"}, L"[我的练习]加A", true, {L"我的练习"}, L"加A"},
        {{L"A", L"B", L"C"}, L"[C]加A", true, {}, L"加A"},
        {{L"练习"}, L"[练习]x", true, {L"练习"}, L"x"},
        {mine, L"加A", false, {}, L""},
        {mine, L"[abc", false, {}, L""},
        {mine, L"[a[b]x", false, {}, L""},
        {mine, L"[我的练习] ", false, {}, L""},
    };
    for (const Stored& c : stored) {
        SCOPED_TRACE(QString::fromStdWString(c.name).toStdString());
        NamePath place;
        ASSERT_EQ(rule_placement::StoredNamePlace(c.folders, c.name, 2, &place), c.placed);
        if (!c.placed)
            continue;
        // These folders are relative to the item's present folder, not to the root of the
        // textbook, so an empty list means the item stays in its folder and only its name changes.
        EXPECT_EQ(place.folders, c.below);
        EXPECT_EQ(place.name, c.itemName);
    }
}

}  // namespace
