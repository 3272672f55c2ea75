/*
 * Turns values into enciphered, digest-checked rows and back, and opens the tables that hold them.
 * The digest covers the enciphered bytes, so CheckedRow can vet a row without the cipher key and
 * leaves Decipher to its caller. The functions keep no state of their own: cipher, row and
 * connection come in as arguments.
 */
#include "services/tablestore/TableValue.h"

#include "foundation/bindings/TivolkBinding.h"

namespace tablestore {

std::string CheckDigest(std::string_view bytes) {
    iTivolkProxy* service = GetTivolkPtr();
    if (!service)
        return std::string();
    char digest[kDigestChars + 1] = {};
    service->CheckDigest(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         digest);
    // Bounds the text at 32 characters; a shorter digest ends at its own zero byte, fails the
    // length test below and comes back empty.
    digest[kDigestChars] = '\0';
    std::string text(digest);
    return text.size() == kDigestChars ? text : std::string();
}

std::string Encipher(const Blowfish& key, std::string_view value) {
    std::string bytes = BlowfishPad(value);
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    // Input and output are the same buffer, so the padded length is the stored length: 13 bytes of
    // value become 16.
    key.Encrypt(static_cast<int>(bytes.size()), data, data);
    return bytes;
}

std::string Decipher(const Blowfish& key, std::string_view bytes) {
    std::string plain(bytes);
    auto* data = reinterpret_cast<unsigned char*>(plain.data());
    key.Decrypt(static_cast<int>(plain.size()), data, data);
    return BlowfishUnpad(data, plain.size());
}

std::optional<StoredRow> CheckedRow(const Table& table, const nelvar::idb& row, std::string* why) {
    const auto refuse = [why](const char* check) {
        if (why)
            *why = check;
        return std::nullopt;
    };
    const bool crcColumn = table.key == RowKey::kGiven;
    const std::optional<size_t> keyBytes = row.ColumnBytes(table.keyColumn);
    const std::optional<size_t> valueBytes = row.ColumnBytes("value");
    if (!keyBytes || *keyBytes < table.minKeyBytes || *keyBytes > table.maxKeyBytes)
        return refuse("key size");
    // The value must be whole blocks: 12 bytes pass the minimum of 8 but leave a remainder of 4
    // and are refused.
    if (!valueBytes || *valueBytes < kMinValueBytes || *valueBytes > table.maxValueBytes ||
        *valueBytes % Blowfish::kBlockSize != 0)
        return refuse("value size");
    // A missing size compares unequal to kDigestChars, so a row without a crc is refused here too.
    if (crcColumn && row.ColumnBytes("crc") != kDigestChars)
        return refuse("check digest size");
    StoredRow stored;
    stored.key = row.Column(table.keyColumn).value_or(std::string());
    stored.bytes = row.Column("value").value_or(std::string());
    stored.crc = crcColumn ? row.Column("crc").value_or(std::string()) : stored.key;
    if (stored.key.size() != *keyBytes || stored.key.find('\0') != std::string::npos)
        return refuse("key");
    if (stored.bytes.size() != *valueBytes)
        return refuse("value");
    const std::string digest = CheckDigest(stored.bytes);
    // The empty test comes first because a crc that could not be copied is empty as well, and two
    // empty strings would match.
    if (digest.empty() || digest != stored.crc)
        return refuse("check digest");
    return stored;
}

std::unique_ptr<nelvar::idb> OpenTable(const std::string& connection, const Table& table,
                                       std::string* error, plat::WriteFailure* failure) {
    const auto fail = [failure](plat::WriteFailure kind) {
        if (failure)
            *failure = kind;
        return nullptr;
    };
    std::unique_ptr<nelvar::idb> db = nelvar::db_creator::create_db(connection.c_str());
    if (!db) {
        *error = "no database: " + connection;
        return fail(plat::WriteFailure::kOther);
    }
    if (!db->Open()) {
        *error = db->LastError();
        return fail(db->LastFailure());
    }
    // Runs on every open, and IF NOT EXISTS leaves an existing table alone. The error text is
    // copied before db is destroyed on return.
    if (!db->Exec(table.create)) {
        *error = std::string("table ") + table.name + ": " + db->LastError();
        return fail(db->LastFailure());
    }
    return db;
}

}  // namespace tablestore
