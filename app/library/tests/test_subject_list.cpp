// The problem-set list: the value cipher, the rows of table "subject" byte for byte, age
// groups under a pinned clock and time zone, overwrite and delete, damaged rows, and a set
// saved in one run listed and opened in the next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>

#include "app/library/LeftSubjectView.h"
#include "app/library/SubjectTable.h"
#include "app/library/ValueCipher.h"
#include "app/library/tests/LibraryTest.h"
#include "foundation/codec/Blowfish.h"
#include "foundation/codec/CipherKeys.h"
#include "foundation/codec/OwnBase64.h"
#include "platform/runtime/PopupMenu.h"
#include "platform/ui/QtIconTheme.h"
#include "services/tablestore/Tables.h"
#include "services/tablestore/WriteFailureText.h"
#include "testsupport/FullDisk.h"
#include "testsupport/RefusedWrites.h"

namespace {

// The process's time zone for one test.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (old_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", old_.c_str(), 1);
        tzset();
    }

private:
    std::string old_;
};

// A stored set text named as given.
std::string SetText(const std::wstring& name, const std::string& content) {
    serialize_utf8 head("HEAD");
    serialize_utf8* subject = head.add_child("SUBJECT");
    subject->set_attr("BODY", content);
    subject->set_attr_w("SUBJECT_NAME", name);
    return head.generate(false);
}

// 2026-03-10 12:00:00 UTC.
constexpr int64_t kNoonUtc = 1773144000;

struct StoredRow {
    std::string time, name, value, crc;
};

class SubjectList : public LibraryTest {
protected:
    std::vector<StoredRow> Rows() const {
        std::vector<StoredRow> rows;
        auto db = Db();
        EXPECT_TRUE(db->Prepare("SELECT * FROM subject ORDER BY update_time"));
        while (db->Step() == nelvar::StepResult::kRow)
            rows.push_back({*db->Column("update_time"), *db->Column("subject_name"),
                            *db->Column("value"), *db->Column("crc")});
        return rows;
    }
    void PutRow(const std::string& time, const std::string& name, const std::string& value) {
        ASSERT_TRUE(Db()->Exec(
            "INSERT INTO subject (update_time,subject_name,value,crc) "
            "VALUES(?, ?, ?, '')",
            {nelvar::Param::Text(time), nelvar::Param::Text(name), nelvar::Param::Text(value)}));
    }
    std::unique_ptr<CLeftSubjectView> View(int64_t utcNow) {
        auto view = std::make_unique<CLeftSubjectView>(cipher);
        view->SetClock([utcNow] { return utcNow; });
        view->SetOpenCallback([this](const std::string& text) { opened.push_back(text); });
        view->OnInitialUpdate();
        return view;
    }
    static std::vector<std::wstring> Children(QTreeWidgetItem* item) {
        std::vector<std::wstring> names;
        for (int i = 0; item && i < item->childCount(); ++i)
            names.push_back(item->child(i)->text(0).toStdWString());
        return names;
    }

    ValueCipher cipher;
    std::vector<std::string> opened;
};

TEST_F(SubjectList, ValueCipherPadsEnciphersWithKeyAAndDecodesBinaryBytes) {
    Blowfish keyA;
    keyA.SetKey(kInstallationValueKey);
    Blowfish keyB;
    keyB.SetKey(kValueTableKey);
    auto expected = [](const Blowfish& key, const std::string& text) {
        std::string bytes = text.empty() ? std::string(8, '\0') : BlowfishPad(text);
        auto* data = reinterpret_cast<unsigned char*>(bytes.data());
        key.Encrypt(static_cast<int>(bytes.size()), data, data);
        return bytes;
    };
    for (const std::string text : {"", "1234567", "12345678", "a longer stored text"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(cipher.EncryptValue(text), OwnBase64Encode(expected(keyA, text)));
        EXPECT_EQ(cipher.EncryptValue(text, true), OwnBase64Encode(expected(keyB, text)));
        EXPECT_EQ(cipher.DecryptValue(cipher.EncryptValue(text)), text);
        EXPECT_EQ(cipher.DecryptValue(cipher.EncryptValue(text, true), true), text);
    }
    // A value whose enciphered bytes hold a zero byte: the text decoder would stop there.
    std::string text;
    for (int i = 0; text.empty() && i < 100000; ++i) {
        const std::string candidate = "set " + std::to_string(i);
        if (expected(keyA, candidate).find('\0') != std::string::npos)
            text = candidate;
    }
    ASSERT_FALSE(text.empty());
    EXPECT_NE(OwnBase64Decode(cipher.EncryptValue(text)).size(), 8u);
    EXPECT_EQ(cipher.DecryptValue(cipher.EncryptValue(text)), text);

    // Decoded bytes that are not whole blocks, and texts that are no own base64.
    try {
        cipher.DecryptValue(OwnBase64Encode("123456789"));
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Length must be 8 times");
    }
    EXPECT_THROW(cipher.DecryptValue("abc"), std::runtime_error);
    EXPECT_THROW(cipher.DecryptValue(""), std::runtime_error);
}

TEST_F(SubjectList, ASavedSetIsStoredByteForByte) {
    TimeZone zone("CST-8");  // 8 hours east
    auto view = View(kNoonUtc);
    const std::wstring name = L"口算 第1套";
    const std::string text = SetText(name, "questions");
    ASSERT_TRUE(view->SaveSubject(text));

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].time, std::to_string(kNoonUtc + 8 * 3600));
    EXPECT_EQ(rows[0].name, OwnBase64Encode("\xE5\x8F\xA3\xE7\xAE\x97 \xE7\xAC\xAC"
                                            "1\xE5\xA5\x97"));
    EXPECT_EQ(rows[0].value, cipher.EncryptValue(text));
    EXPECT_EQ(rows[0].crc, bus.KeyDigest(text));
    EXPECT_EQ(view->Sets().at(name), text);
    EXPECT_EQ(Children(view->FindGroup(L"今天")), std::vector<std::wstring>{name});
}

TEST_F(SubjectList, AgeGroupsFollowTheLocalDayNumber) {
    struct Case {
        int days;
        const wchar_t* group;
    };
    const Case cases[] = {{-3, L"今天"},        {0, L"今天"},          {1, L"昨天"},
                          {2, L"前天"},         {3, L"一个星期以内"},  {7, L"一个星期以内"},
                          {8, L"一个星期以前"}, {30, L"一个星期以前"}, {31, L"一个月以前"},
                          {365, L"一个月以前"}, {366, L"一年以前"}};
    const int64_t now = kNoonUtc;
    for (const Case& c : cases) {
        // The last second of the older day still counts its whole day.
        const int64_t saved = (now / 86400 - c.days) * 86400 + 86399;
        EXPECT_STREQ(subject_table::AgeGroup(saved, now), c.group) << c.days;
    }
    // Offsets in whole hours, the fraction dropped toward zero.
    struct Zone {
        const char* tz;
        int hours;
    };
    for (const Zone& z : {Zone{"UTC0", 0}, Zone{"IST-5:30", 5}, Zone{"NST+3:30", -3},
                          Zone{"CST-8", 8}, Zone{"PST+8", -8}}) {
        TimeZone zone(z.tz);
        EXPECT_EQ(subject_table::LocalOffsetHours(kNoonUtc), z.hours) << z.tz;
        EXPECT_EQ(subject_table::LocalSeconds(kNoonUtc), kNoonUtc + 3600 * z.hours) << z.tz;
    }
}

// The root, the age groups and the sets show the theme's pictures; a selected set has its own.
TEST_F(SubjectList, RootGroupsAndSetsHavePictures) {
    plat::InstallIconTheme();
    TimeZone zone("UTC0");
    PutRow(std::to_string(kNoonUtc), OwnBase64Encode("Set"),
           cipher.EncryptValue(SetText(L"Set", "x")));
    auto view = View(kNoonUtc);
    QTreeWidgetItem* group = view->FindGroup(L"今天");
    ASSERT_TRUE(group && group->childCount() == 1);
    QTreeWidgetItem* set = group->child(0);
    for (QTreeWidgetItem* item : {view->Root(), group, set})
        EXPECT_FALSE(item->icon(0).isNull()) << "breeze-icon-theme (scripts/setup.sh)";
    const QIcon icon = set->icon(0);
    EXPECT_NE(icon.pixmap(16, QIcon::Normal).toImage(), icon.pixmap(16, QIcon::Selected).toImage());
}

TEST_F(SubjectList, OverwriteIsAskedOnceAndDeleteForgetsTheName) {
    TimeZone zone("UTC0");
    const std::wstring name = L"Set";
    const std::string oldText = SetText(name, "old");
    PutRow(std::to_string(kNoonUtc - 40 * 86400), OwnBase64Encode("Set"),
           cipher.EncryptValue(oldText));
    auto view = View(kNoonUtc);
    ASSERT_EQ(Children(view->FindGroup(L"一个月以前")), std::vector<std::wstring>{name});

    plat::MessageBoxRecorder boxes(plat::IDNO);
    const std::string newText = SetText(name, "new");
    EXPECT_TRUE(view->SaveSubject(newText));  // declined: nothing changes, no error
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, L"[Set] 是否确认覆盖？");
    EXPECT_EQ(boxes.Entries()[0].caption, L"命名重复!!");
    EXPECT_EQ(boxes.Entries()[0].type, plat::MB_YESNO);
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].value, cipher.EncryptValue(oldText));
    EXPECT_EQ(view->Sets().at(name), oldText);
    EXPECT_EQ(Children(view->FindGroup(L"一个月以前")).size(), 1u);

    boxes.SetAnswer(plat::IDYES);
    EXPECT_TRUE(view->SaveSubject(newText));  // replaced, and moved into "今天"
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].value, cipher.EncryptValue(newText));
    EXPECT_EQ(view->Sets().at(name), newText);
    EXPECT_TRUE(Children(view->FindGroup(L"一个月以前")).empty());
    QTreeWidgetItem* item = view->FindGroup(L"今天")->child(0);
    ASSERT_TRUE(item);

    // Clicking opens the set; the root and a group open nothing.
    view->OnClickItem(view->Root());
    view->OnClickItem(view->FindGroup(L"今天"));
    view->OnClickItem(item);
    EXPECT_EQ(opened, std::vector<std::string>{newText});

    // The context menu's "删除" asks first: No keeps row, name and item; Yes removes them. The
    // root offers no menu.
    plat::MenuRecorder menus(CLeftSubjectView::ID_SUBJECT_DELETE);
    view->OnContextMenuItem(view->Root(), 0, 0);
    EXPECT_TRUE(menus.menus.empty());
    boxes.SetAnswer(plat::IDNO);
    view->OnContextMenuItem(item, 0, 0);
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(menus.menus[0].size(), 2u);
    ASSERT_EQ(boxes.Entries().size(), 3u);
    EXPECT_EQ(boxes.Entries()[2].text, L"是否确认删除 [Set]？");
    EXPECT_EQ(boxes.Entries()[2].caption, L"删除");
    EXPECT_EQ(boxes.Entries()[2].type, plat::MB_YESNO | plat::MB_ICONQUESTION);
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(view->Sets().count(name), 1u);
    ASSERT_EQ(view->FindGroup(L"今天")->childCount(), 1);
    boxes.SetAnswer(plat::IDYES);
    view->OnContextMenuItem(item, 0, 0);
    EXPECT_EQ(boxes.Entries().size(), 4u);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(view->Sets().empty());
    EXPECT_EQ(view->FindGroup(L"今天")->childCount(), 0);

    // Saving the name again asks nothing.
    EXPECT_TRUE(view->SaveSubject(newText));
    EXPECT_EQ(boxes.Entries().size(), 4u);
    EXPECT_EQ(Rows().size(), 1u);
}

// A save or a deletion that data.db refuses (the table refuses new rows, the disk is full)
// changes nothing: the rows stay as they were, the list shows what they hold, a save gives
// data.db's answer to its caller (the frame tells the user) and a deletion tells the user what
// was not deleted and why.
TEST_F(SubjectList, ASaveOrDeletionDataDbRefusesChangesNothing) {
    TimeZone zone("UTC0");
    auto view = View(kNoonUtc);
    const std::string first = SetText(L"第一课", "one");
    ASSERT_TRUE(view->SaveSubject(first));
    const std::vector<StoredRow> stored = Rows();
    QTreeWidgetItem* item = view->FindGroup(L"今天")->child(0);
    ASSERT_NE(item, nullptr);
    // The table as the refused-writes fixture takes one: its name and how it is made.
    constexpr tablestore::Table kSubject{
        "subject", subject_table::kCreateTable, "", tablestore::RowKey::kGiven, "", "", 0, 0, 0};
    refused_writes::Refuse(*Db(), kSubject);
    const auto same = [&](const char* what) {
        const std::vector<StoredRow> rows = Rows();
        ASSERT_EQ(rows.size(), stored.size()) << what;
        EXPECT_EQ(rows[0].value, stored[0].value) << what;
        EXPECT_EQ(view->Sets(), (std::map<std::wstring, std::string>{{L"第一课", first}})) << what;
        EXPECT_EQ(Children(view->FindGroup(L"今天")), std::vector<std::wstring>{L"第一课"}) << what;
    };

    plat::MessageBoxRecorder boxes(plat::IDYES);
    plat::WriteFailure failure = plat::WriteFailure::kNone;
    EXPECT_FALSE(view->SaveSubject(SetText(L"第二课", "two"), &failure));
    EXPECT_EQ(failure, plat::WriteFailure::kRefused);
    same("a new set");
    failure = plat::WriteFailure::kNone;
    EXPECT_FALSE(view->SaveSubject(SetText(L"第一课", "changed"), &failure));
    EXPECT_EQ(failure, plat::WriteFailure::kRefused);
    same("an overwrite");

    refused_writes::Allow(*Db(), kSubject);
    plat::MenuRecorder menus(CLeftSubjectView::ID_SUBJECT_DELETE);
    const size_t asked = boxes.Entries().size();
    {
        FullDisk full;
        view->OnContextMenuItem(item, 0, 0);
    }
    ASSERT_EQ(boxes.Entries().size(), asked + 2);  // the question, then why nothing was deleted
    EXPECT_EQ(boxes.Entries().back().caption, L"删除");
    EXPECT_EQ(boxes.Entries().back().text,
              NotStoredText(L"[第一课] 没有删除", plat::WriteFailure::kDiskFull));
    same("a deletion");

    view->OnContextMenuItem(view->FindGroup(L"今天")->child(0), 0, 0);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(view->Sets().empty());
}

TEST_F(SubjectList, DamagedRowsAreSkippedWithADiagnostic) {
    TimeZone zone("UTC0");
    const std::string good = SetText(L"Good", "g");
    PutRow("not a number", OwnBase64Encode("A"), cipher.EncryptValue(SetText(L"A", "a")));
    PutRow("100", OwnBase64Encode("B"), OwnBase64Encode("123456789"));  // not whole blocks
    PutRow("101", OwnBase64Encode("C"), "not base64!");
    PutRow("102", "@@@", cipher.EncryptValue(SetText(L"D", "d")));
    PutRow("103", OwnBase64Encode("Good"), cipher.EncryptValue(good));
    PutRow("104", OwnBase64Encode("Plain"), cipher.EncryptValue("not a node tree"));
    // A time longer than any 64-bit number, though its digits would read (kept as bytes: a text
    // of digits would be stored as the number).
    ASSERT_TRUE(
        Db()->Exec("INSERT INTO subject (update_time,subject_name,value,crc) "
                   "VALUES(?, ?, ?, '')",
                   {nelvar::Param::Blob(std::string(64, '0') + "105"),
                    nelvar::Param::Text(OwnBase64Encode("Long")),
                    nelvar::Param::Text(cipher.EncryptValue(SetText(L"Long", "l")))}));
    auto view = View(kNoonUtc);
    EXPECT_EQ(view->Sets().size(), 2u);
    EXPECT_EQ(view->Sets().at(L"Good"), good);
    EXPECT_EQ(view->Sets().at(L"Plain"), "not a node tree");  // listed; opening it fails later
    EXPECT_EQ(bus.DiagnosticsWith("LoadSubjects"), 5u);
    EXPECT_EQ(bus.DiagnosticsWith(": update_time"), 2u);
    EXPECT_EQ(Children(view->FindGroup(L"一年以前")),
              (std::vector<std::wstring>{L"Good", L"Plain"}));
}

TEST_F(SubjectList, AnEmptyTableShowsTodayAndNoDatabaseShowsTheRootOnly) {
    auto view = View(kNoonUtc);
    EXPECT_EQ(Children(view->Root()), std::vector<std::wstring>{L"今天"});
    EXPECT_TRUE(view->Root()->isExpanded());
    EXPECT_TRUE(view->FindGroup(L"今天")->isExpanded());

    // A program folder where no database can be made.
    std::filesystem::remove_all(temp.path());
    std::ofstream(temp.path()) << "a file, not a folder";
    auto none = View(kNoonUtc);
    EXPECT_EQ(none->Root()->childCount(), 0);
    EXPECT_FALSE(none->SaveSubject(SetText(L"X", "x")));
    EXPECT_TRUE(none->Sets().empty());
    std::filesystem::remove(temp.path());
    std::filesystem::create_directory(temp.path());
}

TEST_F(SubjectList, ASetSavedInOneRunIsListedAndOpensInTheNext) {
    TimeZone zone("CST-8");
    // 23:59 local time.
    const int64_t lateUtc = (kNoonUtc + 8 * 3600) / 86400 * 86400 + 86340 - 8 * 3600;
    const std::string text = SetText(L"Evening", "questions and answers");
    {
        auto first = View(lateUtc);
        ASSERT_TRUE(first->SaveSubject(text));
        EXPECT_EQ(Children(first->FindGroup(L"今天")), std::vector<std::wstring>{L"Evening"});
    }
    // 00:01 the next day.
    auto second = View(lateUtc + 120);
    ASSERT_EQ(Children(second->FindGroup(L"昨天")), std::vector<std::wstring>{L"Evening"});
    EXPECT_EQ(Children(second->Root()), (std::vector<std::wstring>{L"昨天", L"今天"}));
    second->OnClickItem(second->FindGroup(L"昨天")->child(0));
    EXPECT_EQ(opened, std::vector<std::string>{text});
}

}  // namespace
