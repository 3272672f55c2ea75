#include "app/store/LocalDataHelper.h"

#include "app/store/DatabaseBackup.h"
#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/BusSend.h"
#include "platform/base/Utf8Codec.h"
#include "services/tablestore/db_global.h"

namespace {

constexpr const char* kFile = "DbHelper";

// Every node has its name pair, so that paths find it and a write never becomes its name.
bool EveryNodeNamed(const serialize_utf8& node) {
    if (node.attrs().empty())
        return false;
    for (const serialize_utf8* child : node.children()) {
        if (!EveryNodeNamed(*child))
            return false;
    }
    return true;
}

// Whether a tree read from the stored text can hold writes: the text is the writer's own
// form of it (pairs before children, names the reader gives back), every node is named and
// the root is the settings root. Anything else was not written by this helper.
bool HoldsWrites(const serialize_utf8& tree, const std::string& text) {
    return tree.get_name() == LocalDataHelper::kRootName && EveryNodeNamed(tree) &&
           tree.generate(false) == text;
}

}  // namespace

LocalDataHelper::LocalDataHelper(KeepDamaged keepDamaged)
    : keepDamaged_(std::move(keepDamaged)), root_(kRootName) {
    if (!keepDamaged_)
        keepDamaged_ = [](const std::string&) {
            return !database_backup::KeepDamagedCopy().empty();
        };
    msg_.Subscribe<MSG_LOCAL_READ_STR, &LocalDataHelper::OnReadStr>(this);
    msg_.Subscribe<MSG_LOCAL_READ_WSTR, &LocalDataHelper::OnReadWStr>(this);
    msg_.Subscribe<MSG_LOCAL_READ_INT, &LocalDataHelper::OnReadInt>(this);
    msg_.Subscribe<MSG_LOCAL_READ_BOOL, &LocalDataHelper::OnReadBool>(this);
    msg_.Subscribe<MSG_LOCAL_WRITE_STR, &LocalDataHelper::OnWriteStr>(this);
    msg_.Subscribe<MSG_LOCAL_WRITE_WSTR, &LocalDataHelper::OnWriteWStr>(this);
    msg_.Subscribe<MSG_LOCAL_WRITE_INT, &LocalDataHelper::OnWriteInt>(this);
    msg_.Subscribe<MSG_LOCAL_WRITE_BOOL, &LocalDataHelper::OnWriteBool>(this);
    msg_.Subscribe<MSG_LOCAL_SAVE, &LocalDataHelper::OnSave>(this);
    Load();
}

LocalDataHelper::~LocalDataHelper() {
    msg_.UnsubscribeAll();
    Flush();
}

void LocalDataHelper::Load() {
    bool missing = false;
    {
        std::lock_guard<std::mutex> lock(treeMutex_);
        loaded_ = LoadLocked(&missing);
    }
    if (missing)
        ScheduleSave();
}

bool LocalDataHelper::LoadLocked(bool* missing) {
    *missing = false;
    std::string str;
    bool found = false;
    if (!db_global::TryReadGlobalData(kRootName, &str, &found))
        return false;
    serialize_utf8 stored(kRootName);
    std::string damage;  // why the stored tree cannot be used
    if (str.empty()) {
        *missing = !found;
        if (found)
            damage = "the settings row does not read back";
    } else if (!stored.load(str)) {
        SendDiagnostic(kFile, "LocalDataHelper::Load", __LINE__, "m_map->load(str.c_str())");
        damage = "the settings tree does not parse";
    } else if (!HoldsWrites(stored, str)) {
        // Readable, but writes into it would not survive a save.
        damage = "the settings tree is not in the form the program writes";
    }
    if (!damage.empty()) {
        // The stored tree is set aside whole (a copy of data.db kept) and the settings start
        // from an empty tree, saved at once once the copy is kept.
        const bool kept = keepDamaged_(damage);
        const std::string condition =
            "damaged settings set aside (" + damage + "); " +
            (kept ? "data.db kept as a damaged copy" : "no copy of data.db could be kept");
        SendDiagnostic(kFile, "LocalDataHelper::Load", __LINE__, condition.c_str());
        stored.clear_children();
        stored.clear_attrs();
        *missing = kept;
    }
    // A failed or empty parse leaves a root without a name, whose text would be empty: it is
    // named again, so that the next save replaces the unreadable text.
    if (stored.attrs().empty())
        stored.set_name(kRootName);
    root_ = std::move(stored);
    return true;
}

serialize_utf8* LocalDataHelper::_MakeSureBranch(std::string& path) {
    serialize_utf8* node = &root_;
    size_t start = 0;
    for (size_t slash = path.find('\\'); slash != std::string::npos;
         slash = path.find('\\', start)) {
        const std::string name = path.substr(start, slash - start);
        serialize_utf8* child = node->find_child(name);
        if (!child)
            child = node->add_child(name);
        if (!child)
            return nullptr;
        node = child;
        start = slash + 1;
    }
    path.erase(0, start);
    return node;
}

template <class Fn>
auto LocalDataHelper::ReadItem(const char* path, Fn fn) {
    using Result = decltype(fn(root_, std::string()));
    if (!path)
        return Result();
    std::string key = path;
    std::lock_guard<std::mutex> lock(treeMutex_);
    serialize_utf8* node = _MakeSureBranch(key);
    return node ? fn(*node, key) : Result();
}

void LocalDataHelper::WriteItem(const char* path, const std::string& value) {
    if (!path)
        return;
    {
        std::lock_guard<std::mutex> lock(treeMutex_);
        if (!SetItemLocked(path, value))
            return;
        ++changes_;
        if (!loaded_)
            unloadedWrites_.emplace_back(path, value);
    }
    ScheduleSave();
}

bool LocalDataHelper::SetItemLocked(std::string path, const std::string& value) {
    serialize_utf8* node = _MakeSureBranch(path);
    if (!node || path == node->get_name())
        return false;
    if (!serialize_utf8::is_writable_name(path))
        return false;  // a key the stored text would not give back: nothing changes
    node->remove_attr(path);
    // A value holding 0xFE or 0xFF is refused: the item stays removed, which is still a change.
    if (!node->set_attr(path, value))
        SendDiagnostic(kFile, "LocalDataHelper::Write", __LINE__, "value cannot be stored");
    return true;
}

void LocalDataHelper::ScheduleSave() {
    BusPostDelayed<MSG_LOCAL_SAVE>(GetTivolkPtr(), kSaveDelayMs);
}

intptr_t LocalDataHelper::OnReadStr(const char* path, std::string* out) {
    if (out) {
        *out = ReadItem(
            path, [](serialize_utf8& node, const std::string& key) { return node.get_attr(key); });
    }
    return 0;
}

intptr_t LocalDataHelper::OnReadWStr(const char* path, std::wstring* out) {
    if (out) {
        *out = ReadItem(path, [](serialize_utf8& node, const std::string& key) {
            return node.get_attr_w(key);
        });
    }
    return 0;
}

intptr_t LocalDataHelper::OnReadInt(const char* path, int* out) {
    if (out) {
        *out = ReadItem(path, [](serialize_utf8& node, const std::string& key) {
            return node.get_attr_int(key);
        });
    }
    return 0;
}

intptr_t LocalDataHelper::OnReadBool(const char* path, bool* out) {
    if (out) {
        *out = ReadItem(path, [](serialize_utf8& node, const std::string& key) {
            return node.get_attr_int(key) > 0;
        });
    }
    return 0;
}

intptr_t LocalDataHelper::OnWriteStr(const char* path, const std::string* value) {
    if (value)
        WriteItem(path, *value);
    return 0;
}

intptr_t LocalDataHelper::OnWriteWStr(const char* path, const std::wstring* value) {
    if (value)
        WriteItem(path, WideToUtf8(*value));
    return 0;
}

intptr_t LocalDataHelper::OnWriteInt(const char* path, const int* value) {
    if (value)
        WriteItem(path, std::to_string(*value));
    return 0;
}

intptr_t LocalDataHelper::OnWriteBool(const char* path, const unsigned char* value) {
    // Read as a byte: callers may pass any non-zero byte for true.
    if (value)
        WriteItem(path, *value != 0 ? "1" : "0");
    return 0;
}

intptr_t LocalDataHelper::OnSave() {
    Save();
    return 0;
}

bool LocalDataHelper::Save() {
    std::lock_guard<std::mutex> lock(saveMutex_);
    return SaveLocked();
}

bool LocalDataHelper::Flush() {
    std::lock_guard<std::mutex> lock(saveMutex_);
    {
        std::lock_guard<std::mutex> treeLock(treeMutex_);
        if (changes_ == savedChanges_)
            return true;
    }
    return SaveLocked();
}

bool LocalDataHelper::SaveLocked() {
    std::string text;
    uint64_t changes = 0;
    {
        std::lock_guard<std::mutex> lock(treeMutex_);
        if (!loaded_) {
            // The stored tree was never read: writing now could replace it with this one.
            bool missing = false;
            if (!LoadLocked(&missing)) {
                SendDiagnostic(kFile, "LocalDataHelper::Save", __LINE__, "stored tree not read");
                return false;
            }
            loaded_ = true;
            std::vector<std::pair<std::string, std::string>> writes;
            writes.swap(unloadedWrites_);
            for (const auto& [path, value] : writes)
                SetItemLocked(path, value);
        }
        text = root_.generate(false);
        changes = changes_;
    }
    if (!db_global::SaveGlobalData(kRootName, text)) {
        SendDiagnostic(kFile, "LocalDataHelper::Save", __LINE__,
                       "db_global::SaveGlobalData(\"ALLLOCALDATA\", str)");
        return false;
    }
    savedChanges_ = changes;
    return true;
}
