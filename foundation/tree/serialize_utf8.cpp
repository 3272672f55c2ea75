/*
 * Holds a tree of nodes with name/value pairs and converts it to one framed text and back. The
 * first entry of pairs_ is the node's own name and value; later entries are its attributes.
 * Strings stand between 0xFE and 0xFF, bytes that never occur in valid UTF-8, so nothing is
 * escaped, and a node wraps its pairs and then its children in the same two bytes. Writing
 * measures the tree first and then appends recursively to one string; loading empties the node and
 * recurses over one shared cursor. Children are raw pointers that the node holding them deletes.
 */
#include "foundation/tree/serialize_utf8.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/base/Utf8Codec.h"
#include "platform/runtime/crt_rand.h"

namespace {

constexpr unsigned char kOpen = 0xFE;
constexpr unsigned char kClose = 0xFF;

bool HasFrameByte(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        // The cast matters where char is signed: 0xFE would read as -2 and never equal kOpen.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == kOpen || c == kClose)
            return true;
    }
    return false;
}

bool ValidText(const char* text) {
    return text && !HasFrameByte(text, std::strlen(text));
}

bool IsWhitespace(unsigned char c) {
    return c == 9 || c == 10 || c == 13 || c == 32;
}

// A name the reader gives back as written: no frame byte, no leading white space (the reader
// skips it after an opening byte), not the noise name (the reader drops it).
bool ValidName(const char* name, size_t length) {
    return !HasFrameByte(name, length) &&
           (length == 0 || !IsWhitespace(static_cast<unsigned char>(name[0]))) &&
           std::string_view(name, length) != serialize_utf8::kNoiseName;
}

bool ValidName(const char* name) {
    return name && ValidName(name, std::strlen(name));
}

bool ValidName(const std::string& name) {
    return ValidName(name.data(), name.size());
}

// Name k and value v become FE k FF FE v FF: six bytes, four of them framing. A frame byte inside
// either string would shift the boundaries the reader sees.
void AppendItem(std::string& out, const char* name, size_t nameLen, const char* value,
                size_t valueLen) {
    out.push_back(static_cast<char>(kOpen));
    out.append(name, nameLen);
    out.push_back(static_cast<char>(kClose));
    out.push_back(static_cast<char>(kOpen));
    out.append(value, valueLen);
    out.push_back(static_cast<char>(kClose));
}

void AppendNoise(std::string& out) {
    char letters[8];
    // A remainder of 0 to 6 gives one to seven letters; text_size_bound reserves for seven, so
    // both must change together.
    int count = crt_rand() % 7 + 1;
    for (int i = 0; i < count; ++i)
        letters[i] = static_cast<char>('A' + crt_rand() % 26);
    AppendItem(out, "_@!", 3, letters, static_cast<size_t>(count));
}

}  // namespace

// Cursor over a NUL-terminated text; nested readings of children share it.
struct serialize_utf8::Reader {
    const unsigned char* p;
    size_t nodesLeft = SIZE_MAX;  // nodes that may still begin
    // Either flag makes every level of read_node return at once, and load_text then discards the
    // whole tree.
    bool tooDeep = false;
    bool tooMany = false;

    bool AtEnd() const { return *p == 0; }
    void SkipWhitespace() {
        while (IsWhitespace(*p))
            ++p;
    }
    // Advances past the next occurrence of c; false (cursor at the end) when there is none.
    bool SkipPast(unsigned char c) {
        while (*p && *p != c)
            ++p;
        if (!*p)
            return false;
        ++p;
        return true;
    }
    // The bytes up to the next c, which is consumed; "" (cursor at the end) when the text
    // ends first.
    std::string TakeUntil(unsigned char c) {
        const unsigned char* start = p;
        while (*p && *p != c)
            ++p;
        // An unterminated string is dropped, not kept in part: FE n FF FE ab gives the pair n with
        // an empty value.
        if (!*p)
            return {};
        std::string s(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
        ++p;
        return s;
    }
};

serialize_utf8::serialize_utf8(const char* name) {
    // A null or unwritable name is replaced by kErrName, so a node built from a name has its first
    // pair from the start.
    pairs_.emplace_back(ValidName(name) ? name : kErrName, std::string());
}

serialize_utf8::serialize_utf8(const std::string& name) : serialize_utf8(name.c_str()) {}

serialize_utf8::~serialize_utf8() {
    clear_children();
    clear_attrs();
}

serialize_utf8::serialize_utf8(serialize_utf8&& other) noexcept
    : pairs_(std::move(other.pairs_)), children_(std::move(other.children_)) {
    other.pairs_.clear();
    other.children_.clear();
}

// The old children are deleted first because assigning the vector would drop only their pointers.
// For the same reason other must not lie below this node: it would be freed before being read.
// Emptying other afterwards keeps two nodes from deleting the same children.
serialize_utf8& serialize_utf8::operator=(serialize_utf8&& other) noexcept {
    if (this != &other) {
        clear_children();
        pairs_ = std::move(other.pairs_);
        children_ = std::move(other.children_);
        other.pairs_.clear();
        other.children_.clear();
    }
    return *this;
}

bool serialize_utf8::is_writable(const std::string& text) {
    return !HasFrameByte(text.data(), text.size());
}

bool serialize_utf8::is_writable_name(const std::string& name) {
    return ValidName(name);
}

std::string serialize_utf8::get_name() const {
    return pairs_.empty() ? "" : pairs_[0].first;
}

std::string serialize_utf8::get_value() const {
    return pairs_.empty() ? "" : pairs_[0].second;
}

bool serialize_utf8::set_name(const std::string& name) {
    if (!ValidName(name))
        return false;
    if (pairs_.empty())
        pairs_.emplace_back(name, std::string());
    else
        pairs_[0].first = name;
    return true;
}

// The search includes the first pair, so asking for the node's own name returns its value. Loaded
// text may repeat a name, and then the first occurrence wins. A missing attribute and an empty one
// both give an empty string.
std::string serialize_utf8::get_attr(const char* name) const {
    if (!ValidText(name))
        return {};
    for (const Pair& pair : pairs_) {
        if (pair.first == name)
            return pair.second;
    }
    return {};
}

std::string serialize_utf8::get_attr(const std::string& name) const {
    return get_attr(name.c_str());
}

std::wstring serialize_utf8::get_attr_w(const char* name) const {
    return Utf8ToWide(get_attr(name));
}

std::wstring serialize_utf8::get_attr_w(const std::string& name) const {
    return get_attr_w(name.c_str());
}

int serialize_utf8::get_attr_int(const char* name) const {
    std::string text = get_attr(name);
    // atoi's reading, with out-of-range values held at the limits instead of undefined.
    long v = std::strtol(text.c_str(), nullptr, 10);
    // Where long has 64 bits, "3000000000" is parsed in full and held here at 2147483647; where it
    // has 32, strtol itself stops at that limit. Missing or non-numeric text gives 0.
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

int serialize_utf8::get_attr_int(const std::string& name) const {
    return get_attr_int(name.c_str());
}

// Replaces the first pair of that name or appends a new one. Using the node's own name sets the
// node's value, and on a node without pairs the appended pair becomes its name and value. A
// refused call changes nothing.
bool serialize_utf8::set_attr(const char* name, const char* value) {
    if (!ValidName(name) || !ValidText(value))
        return false;
    for (Pair& pair : pairs_) {
        if (pair.first == name) {
            pair.second = value;
            return true;
        }
    }
    pairs_.emplace_back(name, value);
    return true;
}

// Going through c_str cuts both strings at their first NUL byte, which the NUL-terminated text
// could not carry either.
bool serialize_utf8::set_attr(const std::string& name, const std::string& value) {
    return set_attr(name.c_str(), value.c_str());
}

bool serialize_utf8::set_attr_w(const char* name, const std::wstring& value) {
    return set_attr(name, WideToUtf8(value).c_str());
}

bool serialize_utf8::set_attr_w(const char* name, const wchar_t* value) {
    if (!value)
        return false;
    return set_attr(name, WideToUtf8(value).c_str());
}

bool serialize_utf8::set_attr_w(const std::string& name, const std::wstring& value) {
    return set_attr_w(name.c_str(), value);
}

bool serialize_utf8::set_attr_int(const char* name, int value) {
    return set_attr(name, std::to_string(value).c_str());
}

bool serialize_utf8::set_attr_int(const std::string& name, int value) {
    return set_attr_int(name.c_str(), value);
}

bool serialize_utf8::remove_attr(const char* name) {
    if (!ValidText(name))
        return false;
    auto it = std::find_if(pairs_.begin(), pairs_.end(),
                           [name](const Pair& pair) { return pair.first == name; });
    if (it == pairs_.end())
        return false;
    // Only the first match goes. If that was the first pair, the next one moves up and becomes the
    // node's name and value.
    pairs_.erase(it);
    return true;
}

bool serialize_utf8::remove_attr(const std::string& name) {
    return remove_attr(name.c_str());
}

serialize_utf8* serialize_utf8::find_child(const char* name) const {
    if (!ValidText(name))
        return nullptr;
    for (serialize_utf8* child : children_) {
        if (child->get_name() == name)
            return child;
    }
    return nullptr;
}

serialize_utf8* serialize_utf8::find_child(const std::string& name) const {
    return find_child(name.c_str());
}

serialize_utf8* serialize_utf8::find_child_w(const wchar_t* name) const {
    if (!name)
        return nullptr;
    return find_child(WideToUtf8(name).c_str());
}

serialize_utf8* serialize_utf8::find_child_w(const std::wstring& name) const {
    return find_child(WideToUtf8(name).c_str());
}

serialize_utf8* serialize_utf8::add_child(const char* name) {
    if (!ValidName(name))
        return nullptr;
    // The unique_ptr owns the child until push_back has succeeded, so a failed allocation there
    // leaks nothing.
    auto child = std::make_unique<serialize_utf8>(name);
    children_.push_back(child.get());
    return child.release();
}

serialize_utf8* serialize_utf8::add_child(const std::string& name) {
    return add_child(name.c_str());
}

serialize_utf8* serialize_utf8::add_child_w(const wchar_t* name) {
    if (!name)
        return nullptr;
    return add_child(WideToUtf8(name).c_str());
}

serialize_utf8* serialize_utf8::add_child_w(const std::wstring& name) {
    return add_child(WideToUtf8(name).c_str());
}

// On true this node owns the child and will delete it, so node must come from new and have no
// other parent. On false the caller still owns it, which read_node relies on to free a rejected
// child.
bool serialize_utf8::attach_child(serialize_utf8* node) {
    if (!node || node == this)
        return false;
    if (!node->pairs_.empty() && !ValidName(node->pairs_[0].first))
        return false;
    children_.push_back(node);
    return true;
}

// Copies the whole subtree by writing it as text without noise and loading that into a new node.
// The source stays untouched, and a node with nothing to write yields an empty copy.
serialize_utf8* serialize_utf8::add_child_copy(const serialize_utf8* node) {
    if (!node)
        return nullptr;
    if (!node->pairs_.empty() && !ValidName(node->pairs_[0].first))
        return nullptr;
    auto copy = std::make_unique<serialize_utf8>();
    copy->load(node->generate(false));
    children_.push_back(copy.get());
    return copy.release();
}

// Searches direct children only and hands ownership back to the caller, who must delete the node
// or attach it elsewhere.
serialize_utf8* serialize_utf8::unlink_child(serialize_utf8* node) {
    auto it = std::find(children_.begin(), children_.end(), node);
    if (!node || it == children_.end())
        return nullptr;
    children_.erase(it);
    return node;
}

int serialize_utf8::remove_children(const char* name) {
    if (!ValidText(name))
        return 0;
    int removed = 0;
    auto kept = std::remove_if(children_.begin(), children_.end(), [&](serialize_utf8* child) {
        if (child->get_name() != name)
            return false;
        // Deleting inside the predicate works because remove_if tests each element once and the
        // leftover pointers at the end are erased without being followed.
        delete child;
        ++removed;
        return true;
    });
    children_.erase(kept, children_.end());
    return removed;
}

int serialize_utf8::remove_children(const std::string& name) {
    return remove_children(name.c_str());
}

void serialize_utf8::clear_children() {
    // The list is detached first, so children_ is already empty while the destructors run through
    // the subtrees.
    std::vector<serialize_utf8*> old;
    old.swap(children_);
    for (serialize_utf8* child : old)
        delete child;
}

// This drops the node's name and value too, since they are the first pair.
void serialize_utf8::clear_attrs() {
    pairs_.clear();
}

std::string serialize_utf8::generate(bool noise) const {
    std::string out;
    out.reserve(text_size_bound(noise));
    write_text(out, noise);
    return out;
}

// An upper bound of the text's length, so that writing allocates once.
size_t serialize_utf8::text_size_bound(bool noise) const {
    // A node a with an empty value and the attribute k=v counts 2 + 5 + 6 = 13, exactly what
    // write_text produces without noise.
    size_t size = 2;  // opening and closing bytes
    for (const Pair& pair : pairs_)
        size += pair.first.size() + pair.second.size() + 4;
    if (noise)
        size += 3 + 7 + 4;
    for (const serialize_utf8* child : children_)
        size += child->text_size_bound(noise);
    return size;
}

void serialize_utf8::write_text(std::string& out, bool noise) const {
    const size_t start = out.size();
    out.push_back(static_cast<char>(kOpen));
    const size_t body = out.size();
    bool first = true;
    for (const Pair& pair : pairs_) {
        if (pair.first == kNoiseName)
            continue;
        AppendItem(out, pair.first.data(), pair.first.size(), pair.second.data(),
                   pair.second.size());
        // Noise follows the first written pair only, so the name stays first, where the reader
        // expects it, and a node gets at most one noise item.
        if (first && noise)
            AppendNoise(out);
        first = false;
    }
    for (const serialize_utf8* child : children_)
        child->write_text(out, noise);
    // An empty node must not leave FE FF behind: the reader would take that for an item with an
    // empty name and go on to consume the next opening byte as the start of its value.
    if (out.size() == body)
        out.resize(start);  // nothing written: the node's text is empty
    else
        out.push_back(static_cast<char>(kClose));
}

bool serialize_utf8::load(const char* text) {
    return load_text(text, SIZE_MAX, nullptr);
}

bool serialize_utf8::load(const std::string& text) {
    return load_text(text.c_str(), SIZE_MAX, nullptr);
}

bool serialize_utf8::load(const std::string& text, size_t maxNodes, bool* tooMany) {
    return load_text(text.c_str(), maxNodes, tooMany);
}

bool serialize_utf8::load_text(const char* text, size_t maxNodes, bool* tooMany) {
    clear_children();
    clear_attrs();
    if (tooMany)
        *tooMany = false;
    if (!text)
        return false;
    Reader in{reinterpret_cast<const unsigned char*>(text)};
    in.nodesLeft = maxNodes;
    bool ok = read_node(in, 1);
    // Exceeding a limit leaves the node empty instead of holding the part read so far. Text that
    // merely ends early still loads with what was read.
    if (in.tooDeep || in.tooMany) {
        clear_children();
        clear_attrs();
        if (tooMany)
            *tooMany = in.tooMany;
        return false;
    }
    return ok;
}

// Reads one node from the cursor. The node's closing 0xFF is left for the caller.
bool serialize_utf8::read_node(Reader& in, int depth) {
    // The root is read at depth 1, so kMaxDepth levels are accepted; the check also bounds this
    // recursion.
    if (depth > kMaxDepth) {
        in.tooDeep = true;
        return false;
    }
    // The root counts as well: with maxNodes 1 it loads alone and its first child sets tooMany.
    if (in.nodesLeft == 0) {
        in.tooMany = true;
        return false;
    }
    --in.nodesLeft;
    if (!in.SkipPast(kOpen))
        return false;  // no opening byte
    if (in.AtEnd())
        return true;
    for (;;) {
        in.SkipWhitespace();
        if (in.AtEnd())
            return true;
        const unsigned char* itemStart = in.p;
        if (*in.p++ != kOpen) {  // stray byte, a misplaced 0xFF included
            if (in.AtEnd())
                return true;
            continue;
        }
        in.SkipWhitespace();
        // Two opening bytes in a row mark a child, as in FE FE b FF FE FF FF; a single one starts
        // a pair. The cursor then goes back so that the child finds its own opening byte.
        if (*in.p == kOpen) {
            // A child: it reads from its own opening byte.
            in.p = itemStart;
            auto child = std::make_unique<serialize_utf8>();
            bool ok = child->read_node(in, depth + 1);
            if (in.tooDeep || in.tooMany)
                return false;
            // A child whose name holds a frame byte is refused here and freed by the unique_ptr,
            // while reading goes on behind it.
            if (ok && attach_child(child.get()))
                child.release();
            // Consumes the closing byte the child left; otherwise the check below would take it
            // for this node's own end.
            in.SkipPast(kClose);
        } else {
            std::string name = in.TakeUntil(kClose);
            std::string value;
            if (in.SkipPast(kOpen))
                value = in.TakeUntil(kClose);
            if (name != kNoiseName)
                pairs_.emplace_back(std::move(name), std::move(value));
        }
        if (*in.p == kClose || in.AtEnd())
            return true;
    }
}
