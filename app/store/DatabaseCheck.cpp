#include "app/store/DatabaseCheck.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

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

// Lists the rows of the table that do not read back.
void CheckRows(nelvar::idb& db, const TableShape& shape, std::vector<std::string>& findings) {
    const std::string table = "table " + shape.name;
    if (!db.Prepare("SELECT * FROM \"" + shape.name + "\"")) {
        findings.push_back(table + " cannot be read: " + db.LastError());
        return;
    }
    size_t refused = 0;
    nelvar::StepResult step;
    while ((step = db.Step()) == nelvar::StepResult::kRow) {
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
}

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
    return shape;
}

}  // namespace

std::vector<TableShape> StoreTables() {
    return {ShapeOf(tablestore::kGlobalTable), ShapeOf(tablestore::kMapTable),
            ShapeOf(tablestore::kSampleTable)};
}

std::vector<std::string> Check(const std::string& file, const std::vector<TableShape>& tables,
                               Integrity integrity) {
    std::vector<std::string> findings;
    struct stat info;
    if (lstat(file.c_str(), &info) != 0 && errno == ENOENT)
        return findings;
    std::unique_ptr<nelvar::idb> db = nelvar::db_creator::create_db(("SQLITE:" + file).c_str());
    if (!db || !db->Open()) {
        findings.push_back(Unnamed(db ? db->LastError() : "no database: " + file, file));
        return findings;
    }
    // Opening has read the schema (and rolled back what a crashed writer left), so the
    // integrity check sees the file as the stores will.
    std::string error;
    if (integrity == Integrity::kCheck && !nelvar::IntegrityCheck(file, &error))
        findings.push_back(Unnamed(error, file));

    // Every object of the schema is a table given, in its shape, or SQLite's own.
    if (!db->Prepare("SELECT type, name FROM sqlite_schema")) {
        findings.push_back("the schema cannot be read: " + db->LastError());
        return findings;
    }
    std::vector<const TableShape*> present;
    size_t foreign = 0;
    nelvar::StepResult step;
    while ((step = db->Step()) == nelvar::StepResult::kRow) {
        const std::optional<std::string> name = ShortColumn(*db, "name");
        if (name && nelvar::SameName(name->substr(0, 7), "sqlite_"))
            continue;
        const TableShape* shape = name ? FindShape(tables, *name) : nullptr;
        if (shape && db->Column("type") == "table") {
            present.push_back(shape);
        } else if (++foreign <= kListedRows) {
            findings.push_back("schema: " + ShownColumn(*db, "type") + " " +
                               ShownColumn(*db, "name") + " is not the program's");
        }
    }
    if (foreign > kListedRows)
        findings.push_back("schema: " + std::to_string(foreign - kListedRows) +
                           " more objects are not the program's");
    if (step == nelvar::StepResult::kError) {
        findings.push_back("the schema cannot be read to the end: " + db->LastError());
        return findings;
    }
    for (const TableShape* shape : present) {
        std::string why;
        if (HasShape(*db, *shape, &why))
            CheckRows(*db, *shape, findings);
        else
            findings.push_back("schema: table " + Shown(shape->name) +
                               " is not the program's: " + why);
    }
    return findings;
}

}  // namespace database_check
