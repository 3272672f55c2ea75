#include "app/store/DatabaseCheck.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

#include "app/store/DatabaseBackup.h"
#include "platform/base/WriteFailure.h"
#include "services/tablestore/TableValue.h"
#include "services/tablestore/Tables.h"

namespace database_check {

namespace {

constexpr size_t kShownBytes = 64;
// A name or key longer than this is told by its size only, never copied.
constexpr size_t kReadBytes = 1024;

// Bytes of the file, quoted, for a log line.
std::string Shown(std::string_view bytes) {
    std::string text = "\"";
    for (size_t i = 0; i < bytes.size() && i < kShownBytes; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    text += bytes.size() > kShownBytes ? "\"..." : "\"";
    return text;
}

// The value of a column of the current row; nullopt for one too long to be a name.
std::optional<std::string> ShortColumn(const nelvar::idb& db, const std::string& column) {
    if (db.ColumnBytes(column).value_or(0) > kReadBytes)
        return std::nullopt;
    return db.Column(column).value_or(std::string());
}

// The value of a column of the current row, shown; a long one by its size.
std::string ShownColumn(const nelvar::idb& db, const std::string& column) {
    const std::optional<std::string> value = ShortColumn(db, column);
    return value ? Shown(*value)
                 : '(' + std::to_string(db.ColumnBytes(column).value_or(0)) + " bytes)";
}

// The text with the file's path left out, so that a copy is told of as the file is.
std::string Unnamed(std::string text, const std::string& file) {
    for (size_t at = text.find(file); !file.empty() && at != std::string::npos;
         at = text.find(file, at))
        text.replace(at, file.size(), "the file");
    return text;
}

const TableShape* FindShape(const std::vector<TableShape>& tables, std::string_view name) {
    for (const TableShape& shape : tables) {
        if (nelvar::SameName(shape.name, name))
            return &shape;
    }
    return nullptr;
}

// A name of the database in a statement.
std::string Quoted(std::string_view name) {
    std::string text = "\"";
    for (const char c : name) {
        text += c;
        if (c == '"')
            text += '"';
    }
    return text + '"';
}

// An object of the schema that is not SQLite's own.
struct SchemaObject {
    std::optional<std::string> type;  // nullopt: too long to be a name
    std::optional<std::string> name;
    std::string shownType;
    std::string shownName;
    const TableShape* shape = nullptr;  // a table of a name given (its shape not yet checked)
};

// The objects of the file's schema that are not SQLite's own, in the schema's order; false
// with the reason in *why when it cannot be read to the end.
bool ReadSchema(nelvar::idb& db, const std::vector<TableShape>& tables,
                std::vector<SchemaObject>* schema, std::string* why) {
    if (!db.Prepare("SELECT type, name FROM main.sqlite_schema")) {
        *why = "the schema cannot be read: " + db.LastError();
        return false;
    }
    nelvar::StepResult step;
    while ((step = db.Step()) == nelvar::StepResult::kRow) {
        SchemaObject object;
        object.name = ShortColumn(db, "name");
        if (object.name && nelvar::SameName(object.name->substr(0, 7), "sqlite_"))
            continue;
        object.type = ShortColumn(db, "type");
        object.shownType = ShownColumn(db, "type");
        object.shownName = ShownColumn(db, "name");
        if (object.name && object.type == "table")
            object.shape = FindShape(tables, *object.name);
        schema->push_back(std::move(object));
    }
    if (step == nelvar::StepResult::kError) {
        *why = "the schema cannot be read to the end: " + db.LastError();
        return false;
    }
    return true;
}

// Whether the table has the shape's columns, and its key as its one primary-key column; what
// it has instead in *why.
bool HasShape(nelvar::idb& db, const TableShape& shape, std::string* why) {
    if (!db.Prepare("SELECT name, pk FROM pragma_table_xinfo(?)",
                    {nelvar::Param::Text(shape.name)})) {
        *why = db.LastError();
        return false;
    }
    std::vector<std::string> found;  // shown
    size_t keys = 0;
    bool keyFound = false;
    size_t known = 0;
    nelvar::StepResult step;
    while ((step = db.Step()) == nelvar::StepResult::kRow) {
        const std::optional<std::string> column = ShortColumn(db, "name");
        const bool key = db.Column("pk").value_or("0") != "0";
        found.push_back(ShownColumn(db, "name"));
        keys += key ? 1 : 0;
        if (!column)
            continue;
        for (const std::string& wanted : shape.columns)
            known += nelvar::SameName(wanted, *column) ? 1 : 0;
        keyFound = keyFound || (key && nelvar::SameName(shape.key, *column));
    }
    if (step == nelvar::StepResult::kError) {
        *why = db.LastError();
        return false;
    }
    if (found.size() == shape.columns.size() && known == found.size() && keys == 1 && keyFound)
        return true;
    std::string columns;
    for (const std::string& column : found)
        columns += (columns.empty() ? "" : ", ") + column;
    *why = "columns " + columns + "; " + std::to_string(keys) + " primary-key columns";
    return false;
}

// Lists the rows of the table that do not read back; the number of rows read.
size_t CheckRows(nelvar::idb& db, const TableShape& shape, std::vector<std::string>& findings) {
    const std::string table = "table " + shape.name;
    if (!db.Prepare("SELECT * FROM \"" + shape.name + "\"")) {
        findings.push_back(table + " cannot be read: " + db.LastError());
        return 0;
    }
    size_t rows = 0;
    size_t refused = 0;
    nelvar::StepResult step;
    while ((step = db.Step()) == nelvar::StepResult::kRow) {
        ++rows;
        std::string why;
        if (shape.reads(db, &why))
            continue;
        if (++refused <= kListedRows)
            findings.push_back(table + ": row " + ShownColumn(db, shape.key) + ": " + why);
    }
    if (refused > kListedRows)
        findings.push_back(table + ": " + std::to_string(refused - kListedRows) +
                           " more rows do not read back");
    if (step == nelvar::StepResult::kError)
        findings.push_back(table + " cannot be read to the end: " + db.LastError());
    return rows;
}

// A copy of a database file, with the rollback journal beside it or without it, in a folder of
// its own made beside the file, removed with the object. Opening the copy with its journal plays
// the journal back into the copy; the copy without it reads the file's own bytes, as the file was
// before anything played the journal back. Either way the file and its journal stay as they are.
class PrivateCopy {
public:
    enum class Journal { kWith, kWithout };

    PrivateCopy(const std::string& file, Journal journal) {
        std::string folder = file + ".inspect-XXXXXX";
        if (!mkdtemp(folder.data())) {
            error_ = errno;
            return;
        }
        folder_ = folder;
        const std::string copy = folder + "/" + kCopyName;
        std::error_code error;
        if (std::filesystem::copy_file(file, copy, error) &&
            (journal == Journal::kWithout ||
             std::filesystem::copy_file(file + "-journal", copy + "-journal", error)))
            file_ = copy;
        else
            error_ = error.value();
    }
    ~PrivateCopy() {
        std::error_code error;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, error);
    }
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    // The copy; "" when none could be made.
    const std::string& File() const { return file_; }
    // Why none could be made: an errno.
    int Error() const { return error_; }

private:
    static constexpr const char* kCopyName = "data.db";
    std::string folder_;
    std::string file_;
    int error_ = 0;
};

// The shape of a table of services/tablestore, its rows checked by tablestore::CheckedRow.
TableShape ShapeOf(const tablestore::Table& table) {
    TableShape shape;
    shape.name = table.name;
    shape.key = table.keyColumn;
    shape.columns = {table.keyColumn, "value"};
    if (table.key == tablestore::RowKey::kGiven)
        shape.columns.push_back("crc");
    shape.reads = [&table](const nelvar::idb& row, std::string* why) {
        return tablestore::CheckedRow(table, row, why).has_value();
    };
    shape.create = table.create;
    return shape;
}

}  // namespace

std::vector<TableShape> StoreTables() {
    return {ShapeOf(tablestore::kGlobalTable), ShapeOf(tablestore::kMapTable),
            ShapeOf(tablestore::kSampleTable)};
}

Inspection Inspect(const std::string& file, const std::vector<TableShape>& tables,
                   Integrity integrity) {
    Inspection result;
    std::vector<std::string>& findings = result.findings;
    struct stat info;
    // Nothing there; nor can anything be where a file stands in place of a folder of the path.
    if (lstat(file.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return result;
        result.state = FileState::kUnreachable;
        findings.push_back(std::string("its name cannot be looked up: ") + std::strerror(errno));
        return result;
    }
    if (const char* kind = nelvar::NotARegularFile(file)) {
        result.state = FileState::kNotAFile;
        findings.push_back(std::string("the file is not a regular file but ") + kind);
        return result;
    }
    result.state = FileState::kUnreadable;
    // A journal beside the file would be played back into it by opening it: the copy of the two
    // is read instead (the file itself where no copy can be made).
    std::optional<PrivateCopy> copy;
    if (nelvar::HasJournal(file))
        copy.emplace(file, PrivateCopy::Journal::kWith);
    const std::string& read = copy && !copy->File().empty() ? copy->File() : file;
    std::unique_ptr<nelvar::idb> db = nelvar::db_creator::create_db(("SQLITE:" + read).c_str());
    if (!db || !db->Open()) {
        findings.push_back(Unnamed(db ? db->LastError() : "no database: " + read, read));
        return result;
    }
    // Opening has read the schema (and rolled back what a crashed writer left), so the
    // integrity check sees the file as the stores will.
    std::string error;
    if (integrity == Integrity::kCheck && !nelvar::IntegrityCheck(read, &error))
        findings.push_back(Unnamed(error, read));
    const bool intact = findings.empty();

    // Every object of the schema is a table given, in its shape, or SQLite's own.
    std::vector<SchemaObject> schema;
    if (!ReadSchema(*db, tables, &schema, &error)) {
        findings.push_back(error);
        return result;
    }
    size_t foreign = 0;
    for (const SchemaObject& object : schema) {
        if (object.shape || ++foreign > kListedRows)
            continue;
        findings.push_back("schema: " + object.shownType + " " + object.shownName +
                           " is not the program's");
    }
    if (foreign > kListedRows)
        findings.push_back("schema: " + std::to_string(foreign - kListedRows) +
                           " more objects are not the program's");
    if (intact)
        result.state = FileState::kReadable;
    for (const SchemaObject& object : schema) {
        if (!object.shape)
            continue;
        std::string why;
        Inspection::Table& table = result.tables.emplace_back();
        table.name = object.shape->name;
        table.shaped = HasShape(*db, *object.shape, &why);
        if (table.shaped)
            table.rows = CheckRows(*db, *object.shape, findings);
        else
            findings.push_back("schema: table " + Shown(object.shape->name) +
                               " is not the program's: " + why);
    }
    return result;
}

std::vector<std::string> Check(const std::string& file, const std::vector<TableShape>& tables,
                               Integrity integrity) {
    return Inspect(file, tables, integrity).findings;
}

std::optional<Inspection> InspectWithoutJournal(const std::string& file,
                                                const std::vector<TableShape>& tables) {
    if (nelvar::NotARegularFile(file) || !nelvar::HasJournal(file))
        return std::nullopt;
    const PrivateCopy copy(file, PrivateCopy::Journal::kWithout);
    if (copy.File().empty())
        return std::nullopt;
    return Inspect(copy.File(), tables);
}

namespace {

// The whole number a column of the current row holds as its text; nullopt for anything else.
template <typename Number>
std::optional<Number> WholeNumber(const nelvar::idb& db, std::string_view column) {
    const std::string text = db.Column(column).value_or("");
    Number n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

// A count of a query "SELECT count(*) AS n ..."; nullopt when it fails.
std::optional<size_t> Count(nelvar::idb& db, const std::string& sql,
                            std::initializer_list<nelvar::Param> params = {}) {
    if (!db.Prepare(sql, params) || db.Step() != nelvar::StepResult::kRow)
        return std::nullopt;
    return WholeNumber<size_t>(db, "n");
}

// The statement that takes an object of the schema out; "" for a type that is none of SQLite's.
// Triggers and views go first (they name tables), then indexes, then tables.
std::string DropStatement(const std::string& type, const std::string& name, int* rank) {
    static constexpr const char* kTypes[][2] = {
        {"trigger", "TRIGGER"}, {"view", "VIEW"}, {"index", "INDEX"}, {"table", "TABLE"}};
    for (int i = 0; i < 4; ++i) {
        if (type == kTypes[i][0]) {
            *rank = i < 2 ? 0 : i - 1;
            return std::string("DROP ") + kTypes[i][1] + " IF EXISTS main." + Quoted(name);
        }
    }
    return std::string();
}

Mended Failed(std::string why, plat::WriteFailure failure = plat::WriteFailure::kOther) {
    Mended failed;
    failed.error = std::move(why);
    failed.failure = failure;
    return failed;
}

// The shape's columns, quoted and separated by commas.
std::string ColumnList(const TableShape& shape) {
    std::string columns;
    for (const std::string& column : shape.columns)
        columns += (columns.empty() ? "" : ", ") + Quoted(column);
    return columns;
}

// Puts back into the table of main what the backup attached as "kept" holds of it: every row
// (`whole`) or the rows under the keys noted in temp.taken, never over a row the table holds;
// with `make`, the table is made first (by its statement), when the backup holds it. Adds the
// rows put back to *putBack; false when a statement failed.
bool PutBack(nelvar::idb& db, const TableShape& shape, bool whole, bool make, size_t* putBack) {
    const std::optional<size_t> inBackup =
        Count(db,
              "SELECT count(*) AS n FROM kept.sqlite_schema WHERE type = 'table' AND "
              "name = ? COLLATE NOCASE",
              {nelvar::Param::Text(shape.name)});
    if (!inBackup)
        return false;
    if (*inBackup == 0)
        return true;
    if (make && !db.Exec(shape.create))
        return false;
    const std::string columns = ColumnList(shape);
    const std::string table = "main." + Quoted(shape.name);
    const std::optional<size_t> before = Count(db, "SELECT count(*) AS n FROM " + table);
    const std::string insert = "INSERT OR IGNORE INTO " + table + " (" + columns + ") SELECT " +
                               columns + " FROM kept." + Quoted(shape.name);
    const bool inserted = whole ? db.Exec(insert)
                                : db.Exec(insert + " WHERE " + Quoted(shape.key) +
                                              " IN (SELECT k FROM temp.taken WHERE tbl = ?)",
                                          {nelvar::Param::Text(shape.name)});
    const std::optional<size_t> after =
        inserted ? Count(db, "SELECT count(*) AS n FROM " + table) : std::nullopt;
    if (!before || !after)
        return false;
    *putBack += *after - *before;
    return true;
}

// The mend in place (see Mend), of a file that passed the integrity check.
Mended MendInPlace(const std::string& file, const std::vector<TableShape>& tables,
                   const std::string& backup) {
    std::unique_ptr<nelvar::idb> db = nelvar::db_creator::create_db(("SQLITE:" + file).c_str());
    if (!db || !db->Open())
        return Failed(Unnamed(db ? db->LastError() : "no database", file));
    if (!backup.empty() && !db->Exec("ATTACH DATABASE ? AS kept", {nelvar::Param::Text(backup)}))
        return Failed("the backup cannot be attached: " + db->LastError());
    // Everything below is one transaction: closing the connection without COMMIT rolls it back.
    if (!db->Exec("BEGIN IMMEDIATE"))
        return Failed(db->LastError());
    Mended mended;
    std::vector<SchemaObject> schema;
    std::string why;
    if (!ReadSchema(*db, tables, &schema, &why))
        return Failed(why);

    // The objects that are not the program's, and the tables given in another shape.
    std::vector<const TableShape*> present;
    std::vector<std::string> drops[3];
    for (const SchemaObject& object : schema) {
        if (object.shape && HasShape(*db, *object.shape, &why)) {
            present.push_back(object.shape);
            continue;
        }
        int rank = 0;
        const std::string drop =
            object.type && object.name ? DropStatement(*object.type, *object.name, &rank) : "";
        if (drop.empty())
            return Failed("schema: " + object.shownType + " " + object.shownName +
                          " cannot be taken out");
        drops[rank].push_back(drop);
    }
    for (const std::vector<std::string>& statements : drops) {
        for (const std::string& drop : statements) {
            if (!db->Exec(drop))
                return Failed(db->LastError());
            ++mended.objects;
        }
    }

    // The rows that do not read back, their keys noted for the backup.
    if (!db->Exec("CREATE TEMP TABLE taken(tbl TEXT, k)"))
        return Failed(db->LastError());
    std::vector<const TableShape*> touched;
    for (const TableShape* shape : present) {
        const std::string table = "main." + Quoted(shape->name);
        if (!db->Prepare("SELECT _rowid_ AS \"mend rowid\", * FROM " + table))
            return Failed("table " + shape->name + " cannot be read: " + db->LastError());
        std::vector<int64_t> failing;
        nelvar::StepResult step;
        while ((step = db->Step()) == nelvar::StepResult::kRow) {
            std::string ignored;
            if (shape->reads(*db, &ignored))
                continue;
            const std::optional<int64_t> rowid = WholeNumber<int64_t>(*db, "mend rowid");
            if (!rowid)
                return Failed("table " + shape->name + ": a row without a row number");
            failing.push_back(*rowid);
        }
        if (step == nelvar::StepResult::kError)
            return Failed("table " + shape->name +
                          " cannot be read to the end: " + db->LastError());
        for (const int64_t rowid : failing) {
            if (!db->Exec("INSERT INTO temp.taken(tbl, k) SELECT ?, " + Quoted(shape->key) +
                              " FROM " + table + " WHERE _rowid_ = ?",
                          {nelvar::Param::Text(shape->name), nelvar::Param::Int(rowid)}) ||
                !db->Exec("DELETE FROM " + table + " WHERE _rowid_ = ?",
                          {nelvar::Param::Int(rowid)}))
                return Failed(db->LastError());
            ++mended.rows;
        }
        if (!failing.empty())
            touched.push_back(shape);
    }

    // What the backup holds of it: the rows under the keys taken out, and the tables the file
    // lacks now.
    for (const TableShape& shape : tables) {
        if (backup.empty())
            break;
        const bool isPresent = std::find(present.begin(), present.end(), &shape) != present.end();
        const bool wasTouched = std::find(touched.begin(), touched.end(), &shape) != touched.end();
        if ((isPresent && !wasTouched) || (!isPresent && shape.create.empty()))
            continue;
        if (!PutBack(*db, shape, !isPresent, !isPresent, &mended.putBack))
            return Failed(db->LastError());
    }
    if (!db->Exec("COMMIT"))
        return Failed(db->LastError());
    mended.done = true;
    return mended;
}

// A file that SQLite writes, and the journal it may leave beside it, removed with the object
// unless kept.
struct WrittenFile {
    std::string path;
    bool keep = false;
    ~WrittenFile() {
        if (keep)
            return;
        unlink(path.c_str());
        unlink((path + "-journal").c_str());
    }
};

// Where CopyRows reads, and what it does with a row.
enum class Source {
    kFile,       // the file: a row that does not read is taken out (counted, its key noted)
    kFileAgain,  // the file again, from its other end: a key copied or noted already is passed
                 // over, else as kFile
    kAsFound,    // the file as found without the journal played back into it: only a row
                 // under a key the table lacks is copied (counted); one that does not read is
                 // passed over, as it is not the file's (the file is what was played back)
};

// Copies into the table of `made` (made by the shape's statement) the rows of the table of
// `found`, in the order given ("" for the table's own), that pass the row check, as they are
// stored; a row that does not, or that the table refuses (a key given twice), is taken out:
// counted in *count, and its key noted in made's temp.taken (see Source for the others). True
// when the table read to its end.
bool CopyRows(nelvar::idb& found, nelvar::idb& made, const TableShape& shape,
              const std::string& order, Source source, size_t* count) {
    const std::string table = "main." + Quoted(shape.name);
    if (!found.Prepare("SELECT * FROM " + table + order))
        return false;
    std::string marks;
    for (size_t i = 0; i < shape.columns.size(); ++i)
        marks += i == 0 ? "?" : ", ?";
    const std::string insert =
        "INSERT INTO " + table + " (" + ColumnList(shape) + ") VALUES (" + marks + ")";
    const std::string held =
        "SELECT count(*) AS n FROM " + table + " WHERE " + Quoted(shape.key) + " IS ?";
    const std::string seen = "SELECT (SELECT count(*) FROM " + table + " WHERE " +
                             Quoted(shape.key) +
                             " IS ?1) + (SELECT count(*) FROM temp.taken WHERE tbl = ?2 AND "
                             "k IS ?1) AS n";
    nelvar::StepResult step;
    while ((step = found.Step()) == nelvar::StepResult::kRow) {
        const nelvar::Param key = found.Value(shape.key).value_or(nelvar::Param::Null());
        if (source == Source::kFileAgain &&
            Count(made, seen, {key, nelvar::Param::Text(shape.name)}).value_or(0) > 0)
            continue;
        if (source == Source::kAsFound && Count(made, held, {key}).value_or(1) > 0)
            continue;
        std::string ignored;
        if (shape.reads(found, &ignored)) {
            std::vector<nelvar::Param> values;
            for (const std::string& column : shape.columns)
                values.push_back(found.Value(column).value_or(nelvar::Param::Null()));
            if (made.Exec(insert, values)) {
                if (source == Source::kAsFound)
                    ++*count;
                continue;
            }
        }
        if (source == Source::kAsFound)
            continue;
        ++*count;
        // A key that cannot be noted (a text holding a zero byte) is in no sound backup.
        made.Exec("INSERT INTO temp.taken(tbl, k) VALUES (?, ?)",
                  {nelvar::Param::Text(shape.name),
                   found.Value(shape.key).value_or(nelvar::Param::Null())});
    }
    return step == nelvar::StepResult::kDone;
}

// The mend by a new file (see Mend); with `asFound`, a copy of the file as found without the
// journal played back into it, read after the file itself.
Mended Rebuild(const std::string& file, const std::vector<TableShape>& tables,
               const std::string& backup, const std::string& asFound) {
    // A file the user made read-only stays as it is, as a mend in place would leave it.
    if (access(file.c_str(), W_OK) != 0) {
        const int error = errno;
        return Failed(std::string("the file cannot be written: ") + std::strerror(error),
                      plat::WriteFailureOfErrno(error));
    }
    for (const TableShape& shape : tables) {
        if (shape.create.empty())
            return Failed("table " + shape.name + " has no statement that makes it");
    }
    // Anything left at the new file's name, or at its journal's, goes first: SQLite would play
    // a journal there back into the new file.
    WrittenFile part{file + ".part"};
    for (const std::string& path : {part.path, part.path + "-journal"}) {
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            const int error = errno;
            return Failed("cannot remove " + path + ": " + std::strerror(error),
                          plat::WriteFailureOfErrno(error));
        }
    }
    Mended mended;
    mended.rebuilt = true;
    // The file as it reads now. Where a journal played back into it left nothing that reads,
    // the file as found gives what it holds.
    std::unique_ptr<nelvar::idb> found = nelvar::db_creator::create_db(("SQLITE:" + file).c_str());
    if (!found || !found->Open()) {
        if (asFound.empty())
            return Failed(Unnamed(found ? found->LastError() : "no database", file),
                          found ? found->LastFailure() : plat::WriteFailure::kOther);
        found.reset();
    }
    std::vector<SchemaObject> schema;
    std::string why;
    if (found && !ReadSchema(*found, tables, &schema, &why)) {
        if (asFound.empty())
            return Failed(why, plat::WriteFailure::kDamaged);
        found.reset();
    }
    if (!found)
        mended.tables = tables.size();
    std::unique_ptr<nelvar::idb> before;
    std::vector<SchemaObject> schemaBefore;
    if (!asFound.empty()) {
        before = nelvar::db_creator::create_db(("SQLITE:" + asFound).c_str());
        if (!before || !before->Open() || !ReadSchema(*before, tables, &schemaBefore, &why))
            before.reset();
    }
    std::unique_ptr<nelvar::idb> made =
        nelvar::db_creator::create_db(("SQLITE:" + part.path).c_str());
    if (!made || !made->Open())
        return Failed(made ? made->LastError() : "no database: " + part.path,
                      made ? made->LastFailure() : plat::WriteFailure::kOther);
    if (!backup.empty() && !made->Exec("ATTACH DATABASE ? AS kept", {nelvar::Param::Text(backup)}))
        return Failed("the backup cannot be attached: " + made->LastError(), made->LastFailure());
    if (!made->Exec("BEGIN") || !made->Exec("CREATE TEMP TABLE taken(tbl TEXT, k)"))
        return Failed(made->LastError(), made->LastFailure());

    // What is not one of the tables given in its shape is not carried over.
    std::vector<const TableShape*> present;
    for (const SchemaObject& object : schema) {
        if (object.shape && HasShape(*found, *object.shape, &why))
            present.push_back(object.shape);
        else
            ++mended.objects;
    }
    std::vector<const TableShape*> presentBefore;
    for (const SchemaObject& object : schemaBefore) {
        if (object.shape && HasShape(*before, *object.shape, &why))
            presentBefore.push_back(object.shape);
    }
    const auto has = [](const std::vector<const TableShape*>& list, const TableShape& shape) {
        return std::find(list.begin(), list.end(), &shape) != list.end();
    };
    // The order that reads a table from its other end: of its row numbers, or of its key in a
    // table without them.
    const auto backwards = [](nelvar::idb& db, const TableShape& shape) {
        const std::string table = "main." + Quoted(shape.name);
        return " ORDER BY " +
               (db.Prepare("SELECT _rowid_ FROM " + table + " LIMIT 0") ? std::string("_rowid_")
                                                                        : Quoted(shape.key)) +
               " DESC";
    };
    for (const TableShape& shape : tables) {
        if (!made->Exec(shape.create))
            return Failed("table " + shape.name + " cannot be made: " + made->LastError(),
                          made->LastFailure());
        const bool isPresent = has(present, shape);
        const size_t takenBefore = mended.rows;
        bool whole = !isPresent;
        if (isPresent && !CopyRows(*found, *made, shape, "", Source::kFile, &mended.rows)) {
            // A damaged page stops the reading: the rows past it are read from the other end.
            ++mended.tables;
            whole = true;
            CopyRows(*found, *made, shape, backwards(*found, shape), Source::kFileAgain,
                     &mended.rows);
        }
        // The file as found before its journal played back: the rows under keys the table
        // lacks. Where it reads to its end, it tells what the table held, and the backup gives
        // back only the rows under the keys taken out.
        if (before && has(presentBefore, shape)) {
            if (CopyRows(*before, *made, shape, "", Source::kAsFound, &mended.asFound))
                whole = false;
            else
                CopyRows(*before, *made, shape, backwards(*before, shape), Source::kAsFound,
                         &mended.asFound);
        }
        if (!backup.empty() && (whole || mended.rows > takenBefore) &&
            !PutBack(*made, shape, whole, false, &mended.putBack))
            return Failed("table " + shape.name + ": " + made->LastError(), made->LastFailure());
    }
    if (!made->Exec("COMMIT"))
        return Failed(made->LastError(), made->LastFailure());
    made.reset();
    found.reset();
    before.reset();

    const Inspection result = Inspect(part.path, tables);
    if (result.state != FileState::kReadable || !result.findings.empty())
        return Failed("the new file is not sound: " +
                      (result.findings.empty() ? std::string("it does not read")
                                               : Unnamed(result.findings.front(), part.path)));
    if (!nelvar::MoveDatabase(part.path, file, &why)) {
        const int error = errno;
        return Failed(Unnamed(why, file), plat::WriteFailureOfErrno(error));
    }
    part.keep = true;
    mended.done = true;
    return mended;
}

}  // namespace

Mended Mend(const std::string& file, const std::vector<TableShape>& tables,
            const std::string& backup, Integrity integrity) {
    if (nelvar::NotARegularFile(file))
        return Failed("not a regular file", plat::WriteFailure::kDamaged);
    // Opening the file plays back a journal left beside it: what the file held before that is
    // kept first, in a copy of its own bytes.
    std::optional<PrivateCopy> asFound;
    if (nelvar::HasJournal(file)) {
        asFound.emplace(file, PrivateCopy::Journal::kWithout);
        if (asFound->File().empty())
            return Failed(std::string("no copy of the file as found without its journal: ") +
                              std::strerror(asFound->Error()),
                          plat::WriteFailureOfErrno(asFound->Error()));
    }
    std::string openError;
    plat::WriteFailure openFailure = plat::WriteFailure::kNone;
    {
        // Opening plays the journal back, so that the integrity check reads the file as the
        // stores will.
        std::unique_ptr<nelvar::idb> db = nelvar::db_creator::create_db(("SQLITE:" + file).c_str());
        if (!db || !db->Open()) {
            openError = Unnamed(db ? db->LastError() : "no database", file);
            openFailure = db ? db->LastFailure() : plat::WriteFailure::kOther;
        }
    }
    // A journal played back changed the file: the rows of the file as found are read too.
    const bool playedBack = asFound && !database_backup::SameBytes(file, asFound->File());
    if (!playedBack)
        asFound.reset();
    if (!openError.empty() && !playedBack)
        return Failed(openError, openFailure);
    std::string inPlace = "a journal beside the file was played back into it";
    if (!playedBack) {
        inPlace.clear();
        if (integrity == Integrity::kPassed || nelvar::IntegrityCheck(file, &inPlace)) {
            Mended mended = MendInPlace(file, tables, backup);
            if (mended.done)
                return mended;
            inPlace = mended.error;
        }
    }
    Mended rebuilt = Rebuild(file, tables, backup, asFound ? asFound->File() : std::string());
    rebuilt.playedBack = playedBack;
    rebuilt.notInPlace = Unnamed(inPlace, file);
    return rebuilt;
}

}  // namespace database_check
