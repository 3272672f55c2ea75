/*
 * Keeps problem sets as enciphered database rows, reads them back, and groups them by age in days.
 * Loading, saving and deleting go through Open, which hands the caller a connection with the table
 * in place. SaveRow enciphers the text and encodes the name; ReadRow undoes both and names the
 * check that a row did not pass. Shape lends that same row check to the database check. DayNumber
 * and AgeGroup expect local seconds, so UTC times go through LocalSeconds first.
 */
#include "app/library/SubjectTable.h"

#include <charconv>
#include <ctime>
#include <memory>

#include "app/library/ValueCipher.h"
#include "foundation/bindings/Msg.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/codec/OwnBase64.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/base/Utf8Codec.h"
#include "platform/nelvar/Nelvar.h"
#include "services/tablestore/db_global.h"

namespace subject_table {
namespace {

constexpr const char* kFile = "LeftSubjectView";

// The database with the table; null after a diagnostic, with the kind of the failure in
// *failure (when given).
std::unique_ptr<nelvar::idb> Open(const char* function, plat::WriteFailure* failure = nullptr) {
    const std::string connection = db_global::Connection();
    auto db = connection.empty() ? nullptr : nelvar::db_creator::create_db(connection.c_str());
    // The order matters: db is null for an empty connection text, and the chain then stops before
    // any call on it. With no database to ask, the failure kind is kOther.
    if (!db || !db->Open() || !db->Exec(kCreateTable)) {
        const std::string why = "db->Open(): " + (db ? db->LastError() : connection);
        SendDiagnostic(kFile, function, __LINE__, why.c_str());
        if (failure)
            *failure = db ? db->LastFailure() : plat::WriteFailure::kOther;
        return nullptr;
    }
    return db;
}

// Runs one write (what: its statement's words in the diagnostic); false after a diagnostic,
// with the kind of the failure in *failure.
bool Write(const char* function, const char* what, const char* sql,
           std::initializer_list<nelvar::Param> params, plat::WriteFailure* failure) {
    // Reset first, so that after a success the caller finds kNone and not the result of an earlier
    // call.
    if (failure)
        *failure = plat::WriteFailure::kNone;
    auto db = Open(function, failure);
    if (!db)
        return false;
    if (!db->Exec(sql, params)) {
        const std::string why = std::string(what) + ": " + db->LastError();
        SendDiagnostic(kFile, function, __LINE__, why.c_str());
        if (failure)
            *failure = db->LastFailure();
        return false;
    }
    return true;
}

void Skip(const std::string& why) {
    SendDiagnostic(kFile, "CLeftSubjectView::LoadSubjects", __LINE__, why.c_str());
}

// Without the service object the digest is empty, and SaveRow stores the row all the same.
std::string KeyDigestOf(const std::string& text) {
    iTivolkProxy* service = GetTivolkPtr();
    return service ? service->KeyDigest(text) : std::string();
}

}  // namespace

std::optional<SubjectRow> ReadRow(const ValueCipher& cipher, const nelvar::idb& row,
                                  std::string* why) {
    const auto refuse = [why](std::string check) {
        if (why)
            *why = std::move(check);
        return std::nullopt;
    };
    // When no size is given, the default of one past the limit makes the row fail. Sizes are
    // tested before the texts are fetched, so an oversized value is not decoded or deciphered.
    const size_t nameChars = row.ColumnBytes("subject_name").value_or(kMaxNameChars + 1);
    const size_t valueChars = row.ColumnBytes("value").value_or(kMaxValueChars + 1);
    if (nameChars > kMaxNameChars || valueChars > kMaxValueChars)
        return refuse("size");
    if (row.ColumnBytes("update_time").value_or(0) > kMaxTimeChars)
        return refuse("update_time");
    const std::string time = row.Column("update_time").value_or(std::string());
    SubjectRow out;
    const char* end = time.data() + time.size();
    const auto [stop, error] = std::from_chars(time.data(), end, out.updateTime);
    // from_chars stops at the first character that is not a digit without reporting an error, so
    // stop must also reach the end: "123x" would parse as 123 but is refused. A leading minus is
    // accepted, a leading plus or blank is not, and a number beyond 64 bits gives an error.
    if (time.empty() || error != std::errc() || stop != end)
        return refuse("update_time");
    const std::string name = row.Column("subject_name").value_or(std::string());
    const std::string decodedName = OwnBase64Decode(name);
    // An empty result means bad input only when the stored name was not empty; an empty stored
    // name reads as an empty set name.
    if (!name.empty() && decodedName.empty())
        return refuse("subject_name");
    out.name = Utf8ToWide(decodedName);
    try {
        // An exception is turned into a refusal here, so one bad value costs LoadRows that row and
        // not the whole load.
        out.text = cipher.DecryptValue(row.Column("value").value_or(std::string()));
    } catch (const std::exception& e) {
        return refuse(std::string("DecryptValue: ") + e.what());
    }
    return out;
}

database_check::TableShape Shape() {
    database_check::TableShape shape;
    shape.name = "subject";
    shape.columns = {"update_time", "subject_name", "value", "crc"};
    shape.key = "subject_name";
    // The lambda shares ownership, so the cipher lives as long as any copy of shape.reads.
    auto cipher = std::make_shared<const ValueCipher>();
    shape.reads = [cipher](const nelvar::idb& row, std::string* why) {
        return ReadRow(*cipher, row, why).has_value();
    };
    shape.create = kCreateTable;
    return shape;
}

bool LoadRows(const ValueCipher& cipher, std::vector<SubjectRow>* rows) {
    rows->clear();
    auto db = Open("CLeftSubjectView::LoadSubjects");
    if (!db)
        return false;
    if (!db->Prepare("SELECT * FROM subject ORDER BY update_time")) {
        Skip("db->Prepare(): " + db->LastError());
        return false;
    }
    // index counts skipped rows too, so the number in a diagnostic is the row's place in the
    // query's order, starting at 0.
    for (int index = 0;; ++index) {
        const nelvar::StepResult step = db->Step();
        if (step == nelvar::StepResult::kDone)
            return true;
        if (step == nelvar::StepResult::kError) {
            Skip("db->Step(): " + db->LastError());
            return false;
        }
        std::string why;
        std::optional<SubjectRow> out = ReadRow(cipher, *db, &why);
        if (!out) {
            Skip("row " + std::to_string(index) + ": " + why);
            continue;
        }
        rows->push_back(std::move(*out));
    }
}

bool SaveRow(const ValueCipher& cipher, int64_t updateTime, const std::wstring& name,
             const std::string& text, plat::WriteFailure* failure) {
    const std::string value = cipher.EncryptValue(text);
    const std::string crc = KeyDigestOf(text);
    return Write(
        "CLeftSubjectView::SaveSubject", "REPLACE INTO subject",
        "REPLACE INTO subject (update_time,subject_name,value,crc) VALUES(?, ?, ?, ?)",
        {nelvar::Param::Int(updateTime), nelvar::Param::Text(OwnBase64Encode(WideToUtf8(name))),
         nelvar::Param::Text(value), nelvar::Param::Text(crc)},
        failure);
}

bool DeleteRow(const std::wstring& name, plat::WriteFailure* failure) {
    // The name must be encoded exactly as in SaveRow, because the key column holds the encoded
    // text.
    return Write("CLeftSubjectView::DeleteSubject", "DELETE FROM subject",
                 "DELETE FROM subject WHERE subject_name = ?",
                 {nelvar::Param::Text(OwnBase64Encode(WideToUtf8(name)))}, failure);
}

std::wstring NameOfSet(const std::string& text) {
    serialize_utf8 root;
    if (!root.load(text) || root.get_name() != "HEAD")
        return std::wstring();
    const serialize_utf8* subject = root.find_child("SUBJECT");
    return subject ? subject->get_attr_w("SUBJECT_NAME") : std::wstring();
}

int LocalOffsetHours(int64_t utcSeconds) {
    const time_t t = static_cast<time_t>(utcSeconds);
    struct tm local {};
    // If the moment cannot be converted, the offset is 0 and local seconds equal UTC seconds.
    if (!localtime_r(&t, &local))
        return 0;
    // Both divisions drop the fraction toward zero: 19800 seconds east give 330 minutes and 5
    // hours, while -12600 give -210 minutes and -3 hours, not -4.
    const long minutesEast = local.tm_gmtoff / 60;
    return static_cast<int>(minutesEast / 60);  // the fraction dropped toward zero
}

int64_t LocalSeconds(int64_t utcSeconds) {
    return utcSeconds + int64_t{3600} * LocalOffsetHours(utcSeconds);
}

int64_t DayNumber(int64_t localSeconds) {
    return localSeconds / 3600 / 24;
}

const wchar_t* AgeGroup(int64_t updateTime, int64_t now) {
    // Compares day numbers, not elapsed time: a set saved at 86399 and seen at 86400 is already
    // one day old.
    const int64_t age = DayNumber(now) - DayNumber(updateTime);
    // Tested from the oldest down, so each test needs only its lower bound: 7 days give 一个星期以内, 8
    // to 30 give 一个星期以前. A set dated on a later day than now has a negative age and ends as 今天.
    if (age >= 366)
        return L"一年以前";
    if (age >= 31)
        return L"一个月以前";
    if (age >= 8)
        return L"一个星期以前";
    if (age >= 3)
        return L"一个星期以内";
    if (age == 2)
        return L"前天";
    if (age == 1)
        return L"昨天";
    return L"今天";
}

}  // namespace subject_table
