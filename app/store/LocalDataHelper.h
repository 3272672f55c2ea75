#pragma once
// The local settings of the program and of every module that asks: one node tree whose root
// is named "ALLLOCALDATA", kept whole in table "global" under that name
// (services/tablestore/db_global.h).
//
// Paths
// - A narrow NUL-terminated text whose components are separated by '\'. Every component but
//   the last names a child node, starting below the root (the first child of that name; one
//   is appended when there is none, by reads too); the last is the key of an item of the node
//   reached. "APP\VERSION" is item "VERSION" of child "APP"; "A\B\" is the item with the
//   empty key of child "B" of child "A"; "K" is item "K" of the root.
// - A path with a component the node text cannot give back (one holding 0xFE or 0xFF, or a
//   node name or key beginning with white space or equal to "_@!") names nothing: reads give
//   the empty value, writes change nothing. A write whose key equals the name of the node reached
//   is refused, since the node's name is its first pair.
// - Values are UTF-8 text; numbers are written "%d", truth values "1" or "0".
//
// Bus requests (subscribed from construction until destruction; wparam the path, lparam a
// pointer to the value; every handler returns 0):
//   MSG_LOCAL_READ_STR   std::string*         the item's text, "" when missing
//   MSG_LOCAL_READ_WSTR  std::wstring*        the same, converted from UTF-8
//   MSG_LOCAL_READ_INT   int*                 the text read as a decimal number, 0 when missing
//   MSG_LOCAL_READ_BOOL  bool*                true when that number is above 0
//   MSG_LOCAL_WRITE_STR  const std::string*   sets the item to the text
//   MSG_LOCAL_WRITE_WSTR const std::wstring*  sets the item to the text in UTF-8
//   MSG_LOCAL_WRITE_INT  const int*           sets the item to the number
//   MSG_LOCAL_WRITE_BOOL one byte             sets the item to "1" when non-zero, else "0"
//   MSG_LOCAL_SAVE       none                 writes the whole tree to table "global"
// A write first removes the item, then sets it; a value holding 0xFE or 0xFF cannot be set,
// so the item stays removed.
//
// Saving
// - At construction the tree is read from the table. When there is no stored tree, a save is
//   scheduled.
// - A stored tree that is damaged is set aside: its row is there but fails the table's row
//   check, its text cannot be parsed (a diagnostic says so), or it reads but cannot hold writes
//   (its text is not the writer's form of the tree: nodes beginning with a child instead of
//   their name pair, nameless nodes, another root). A copy of data.db is kept first (the
//   constructor's keepDamaged, by default a damaged copy beside data.db of its own,
//   database_backup::KeepDamagedCopy), a diagnostic says so, and the settings start from an
//   empty tree, saved at once when the copy was kept (otherwise with the first write).
// - When the table cannot be read at all (the file locked past the busy timeout, a damaged
//   file), the stored tree is not known to be missing, so nothing is saved over it: the
//   helper runs on an empty tree and keeps a list of the writes made since. Each save first
//   reads the table again; once that works, the stored tree is loaded, the kept writes are
//   made on it again, and the save goes on. Until then every save fails with a diagnostic.
// - Every write schedules a save: MSG_LOCAL_SAVE posted through the bus to run kSaveDelayMs
//   later, which writes the whole tree. A burst of writes posts a save each.
// - Flush() writes at once when there are changes the table does not hold yet; the
//   destructor flushes, so changes made just before shut-down are kept. A failed save gives a
//   diagnostic, and its changes stay pending for the next save or flush.
//
// Threads
// - Handlers run on the caller's thread (the user-interface thread, and the threads of rule
//   engines that ask for settings during a generation). One lock guards the tree for each
//   whole operation. Saves take a lock of their own, generate the text under the tree lock
//   and write the database outside it, so that readers never wait for the file.
// - Construct and destroy on one thread. The destructor first ends the subscriptions (the bus
//   waits for handlers running on other threads), then flushes.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bindings/Msg.h"
#include "foundation/tree/serialize_utf8.h"

class LocalDataHelper {
public:
    static constexpr const char* kMsgClassName = "LocalDataHelper";
    static constexpr const char* kRootName = "ALLLOCALDATA";
    static constexpr unsigned int kSaveDelayMs = 500;

    // Keeps a copy of data.db before a damaged stored tree is set aside, told why the tree is
    // damaged; true when a copy is kept. Called on the thread that loads the tree, with the
    // tree's lock held.
    using KeepDamaged = std::function<bool(const std::string& why)>;

    // Subscribes the nine requests, then loads the stored tree; keepDamaged empty: a damaged
    // copy of its own.
    explicit LocalDataHelper(KeepDamaged keepDamaged = {});
    // Ends the subscriptions, then flushes.
    ~LocalDataHelper();

    LocalDataHelper(const LocalDataHelper&) = delete;
    LocalDataHelper& operator=(const LocalDataHelper&) = delete;

    // Writes the whole tree to table "global" now; false (with a diagnostic) when that fails.
    bool Save();
    // Saves when there are changes not stored yet; true when nothing is left pending.
    bool Flush();

private:
    // Bus handlers, in the order of their ids.
    intptr_t OnReadStr(const char* path, std::string* out);
    intptr_t OnReadWStr(const char* path, std::wstring* out);
    intptr_t OnReadInt(const char* path, int* out);
    intptr_t OnReadBool(const char* path, bool* out);
    intptr_t OnWriteStr(const char* path, const std::string* value);
    intptr_t OnWriteWStr(const char* path, const std::wstring* value);
    intptr_t OnWriteInt(const char* path, const int* value);
    intptr_t OnWriteBool(const char* path, const unsigned char* value);
    intptr_t OnSave();

    void Load();
    // Reads the stored tree into root_ (tree lock held). False when the table could not be
    // read; *missing tells that it holds no tree.
    bool LoadLocked(bool* missing);
    // Walks the path's nodes below the root, appending the missing ones, and replaces the path
    // by its last component. Null when a component cannot name a node. Tree lock held.
    serialize_utf8* _MakeSureBranch(std::string& path);

    // The item's text under the tree lock, read by fn(node, key); "" for a path naming nothing.
    template <class Fn>
    auto ReadItem(const char* path, Fn fn);
    // Removes the item and sets it to the value, then schedules a save.
    void WriteItem(const char* path, const std::string& value);
    // Removes the item at the path and sets it to the value (tree lock held); false when the
    // path names no item that can be written.
    bool SetItemLocked(std::string path, const std::string& value);
    void ScheduleSave();
    bool SaveLocked();  // save lock held

    Msg<LocalDataHelper> msg_;
    KeepDamaged keepDamaged_;

    std::mutex treeMutex_;  // guards root_ and changes_
    serialize_utf8 root_;
    uint64_t changes_ = 0;  // writes made since construction
    bool loaded_ = false;   // the stored tree was read (or known to be missing)
    std::vector<std::pair<std::string, std::string>>
        unloadedWrites_;  // (path, value) while !loaded_

    std::mutex saveMutex_;       // orders saves; taken before treeMutex_, never after
    uint64_t savedChanges_ = 0;  // changes_ as of the last successful save
};
