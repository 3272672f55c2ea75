#pragma once
// The rectangle plane: placed, non-overlapping rectangles, each tied to an object, with range
// queries, the nearest neighbour in four directions and an order for stepping through the
// objects. It places the cells of a block and the blocks of a page.
//
// Rectangles are closed here: their right and bottom edges belong to them, so two rectangles
// that share an edge conflict. Coordinates lie in 0..kMaxX and 0..kMaxY (y grows downwards),
// and no rectangle reaches beyond the plane's width (-1 until set: nothing can be placed).
//
// Two indexes hold every rectangle. Their corner keys are 32-bit: the x-ordered index keys a
// corner as x * 524288 + y, the y-ordered index as x + y * 4096. Each index maps the 64-bit
// rectangle key (top-left key in the high half, bottom-right key in the low half) to the
// object, the object to its key, and the reversed key (halves exchanged) to the object.
// Queries walk the y-ordered index from the first row that a rectangle reaching the query can
// start in (the query's top less the tallest placed height) and stop at the first top-left
// key beyond the query's bottom-right key; the maps by object give a rectangle, and its
// removal, without a search. Not thread-safe: a plane belongs to its block or page.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

#include "platform/base/Geometry.h"

template <class T>
struct PlaneEntry {
    CRect rect;
    T* ptr = nullptr;
};

template <class T>
class RectPlane {
public:
    using Entry = PlaneEntry<T>;
    static constexpr int32_t kMaxX = 4095;
    static constexpr int32_t kMaxY = 524287;

    int32_t GetWidth() const { return width_; }
    size_t Size() const { return y_.byObj.size(); }
    bool IsPlaced(const T* obj) const { return obj && y_.byObj.count(const_cast<T*>(obj)) != 0; }

    // Enters the rectangle in both indexes. False, and nothing changes, for a null or placed
    // object, inverted edges, an edge outside 0..kMaxX / 0..kMaxY or beyond the width, or a
    // conflict with a placed rectangle.
    bool Place(T* obj, const CRect& r) {
        if (!obj || IsPlaced(obj) || r.right < r.left || r.bottom < r.top || r.left < 0 ||
            r.top < 0 || r.right > kMaxX || r.bottom > kMaxY || r.right > width_ || r.left > width_)
            return false;
        if (Conflicts(r))
            return false;
        Enter(x_, obj, KeyX(r.left, r.top), KeyX(r.right, r.bottom));
        Enter(y_, obj, KeyY(r.left, r.top), KeyY(r.right, r.bottom));
        heights_.insert(r.bottom - r.top);
        return true;
    }

    bool Remove(T* obj) {
        CRect r;
        if (!RectOf(obj, r))
            return false;
        heights_.erase(heights_.find(r.bottom - r.top));
        Erase(x_, obj);
        Erase(y_, obj);
        return true;
    }

    bool RectOf(const T* obj, CRect& r) const {
        auto it = x_.byObj.find(const_cast<T*>(obj));
        if (!obj || it == x_.byObj.end())
            return false;
        r = DecodeX(it->second);
        return true;
    }

    // Every placed rectangle that conflicts with q, in y-ordered key order. The corners of q
    // are exchanged first where right < left or bottom < top.
    std::vector<Entry> Query(CRect q) const {
        std::vector<Entry> out;
        QueryEach(q, [&out](const CRect& r, T* obj) { out.push_back({r, obj}); });
        return out;
    }
    template <class List>
    void QueryInto(CRect q, List& list) const {
        QueryEach(q, [&list](const CRect& r, T* obj) { list.push_back({r, obj}); });
    }

    // The largest bottom among the rectangles that conflict with q; 0 when none.
    int32_t LowestBottomIn(CRect q) const {
        int32_t lowest = 0;
        QueryEach(q, [&lowest](const CRect& r, T*) { lowest = std::max(lowest, r.bottom); });
        return lowest;
    }
    // The largest bottom of all rectangles; 0 when the plane is empty.
    int32_t LowestBottom() const {
        if (y_.byRev.empty())
            return 0;
        return static_cast<int32_t>(y_.byRev.rbegin()->first >> 32) >> 12;
    }

    // Every rectangle in y-ordered key order.
    std::vector<Entry> All() const {
        std::vector<Entry> out;
        out.reserve(y_.byKey.size());
        for (const auto& [key, obj] : y_.byKey)
            out.push_back({DecodeY(key), obj});
        return out;
    }

    // Sets the width: the first time it is taken as it is; a different width later rescales
    // every rectangle horizontally (left x w / W, right w + (right - W) x w / W, truncated)
    // and places them again (one that no longer fits loses its place).
    void SetWidth(int32_t w) {
        if (width_ == -1 || width_ == w) {
            width_ = w;
            return;
        }
        const int32_t oldWidth = width_;
        const double scale = oldWidth > 0 ? static_cast<double>(w) / oldWidth : 1.0;
        std::vector<Entry> entries = All();
        ClearIndexes();
        width_ = w;
        for (Entry& e : entries) {
            if (oldWidth > 0) {
                e.rect.left = Trunc(scale * e.rect.left);
                e.rect.right = Trunc(w + scale * (static_cast<double>(e.rect.right) - oldWidth));
            }
            Place(e.ptr, e.rect);
        }
    }
    // Empties the plane and sets the width without rescaling.
    void ResetWidth(int32_t w) {
        ClearIndexes();
        width_ = w;
    }

    // Places the object at the new rectangle; when that fails it goes back to the old one.
    bool Move(T* obj, const CRect& r) {
        CRect old;
        if (!RectOf(obj, old))
            return Place(obj, r);
        Remove(obj);
        if (Place(obj, r))
            return true;
        Place(obj, old);
        return false;
    }

    // Takes the object off the plane, pushes every rectangle that lies within the spacing of
    // n down, out of its way (and, in turn, what lies in theirs), then places the object at n.
    bool MoveAndPush(T* obj, int32_t spacing, const CRect& n) {
        Remove(obj);
        MakeRoom(n, spacing);
        return Place(obj, n);
    }

    // Moves every rectangle, in y-ordered order, as far up as the rectangles above it allow
    // with the spacing kept between them.
    void Compact(int32_t spacing) {
        for (const Entry& e : All()) {
            CRect r;
            if (!RectOf(e.ptr, r) || r.top < 1)
                continue;
            int64_t f = LowestBottomIn({Clamp(int64_t{r.left} - spacing + 1), 0,
                                        Clamp(int64_t{r.right} + spacing - 1), r.top - 1});
            if (f > 0)
                f += spacing;
            if (f < r.top)
                Move(e.ptr,
                     {r.left, static_cast<int32_t>(f), r.right, Clamp(f + r.bottom - r.top)});
        }
    }

    void Clear() { ClearIndexes(); }

    // The nearest placed object in a direction (ties: the candidate last in query order);
    // the object itself when there is none; null for a null or unplaced object.
    T* Left(const T* obj) const {
        return Neighbour(
            obj,
            [](const CRect& r) {
                return CRect{0, r.top, r.left - 1, r.bottom};
            },
            [](const CRect& self, const CRect& c) {
                return int64_t{c.right} * 524288 + self.bottom - c.top;
            },
            true);
    }
    T* Right(const T* obj) const {
        const int32_t w = width_;
        return Neighbour(
            obj,
            [w](const CRect& r) {
                return CRect{r.right + 1, r.top, w, r.bottom};
            },
            [](const CRect&, const CRect& c) { return int64_t{c.left} * 524288 + c.top; }, false);
    }
    T* Up(const T* obj) const {
        return Neighbour(
            obj,
            [](const CRect& r) {
                return CRect{r.left, 0, r.right, r.top - 1};
            },
            [](const CRect& self, const CRect& c) {
                return int64_t{c.bottom} * 4096 + self.right - c.left;
            },
            true);
    }
    T* Down(const T* obj) const {
        // Candidates come by top, then left: the first one has the smallest score.
        CRect self;
        if (!RectOf(obj, self))
            return nullptr;
        T* best = const_cast<T*>(obj);
        QueryEach({self.left, self.bottom + 1, self.right, LowestBottom() + 10},
                  [&best, obj](const CRect&, T* candidate) {
                      if (candidate == obj)
                          return true;
                      best = candidate;
                      return false;
                  });
        return best;
    }

    // Stepping order: by bottom, then right, then top, then left. Prev and Next give the
    // object itself at either end or when it is not placed; First and Last null when empty.
    T* Prev(T* obj) const {
        auto it = y_.byObj.find(obj);
        if (!obj || it == y_.byObj.end())
            return obj;
        auto pos = y_.byRev.find(Reverse(it->second));
        return pos == y_.byRev.begin() ? obj : std::prev(pos)->second;
    }
    T* Next(T* obj) const {
        auto it = y_.byObj.find(obj);
        if (!obj || it == y_.byObj.end())
            return obj;
        auto pos = std::next(y_.byRev.find(Reverse(it->second)));
        return pos == y_.byRev.end() ? obj : pos->second;
    }
    T* First() const { return y_.byRev.empty() ? nullptr : y_.byRev.begin()->second; }
    T* Last() const { return y_.byRev.empty() ? nullptr : y_.byRev.rbegin()->second; }

    // Whether both indexes hold the same objects at the same rectangles, each with its three
    // maps in agreement (for tests).
    bool IndexesAgree() const {
        if (!IndexAgrees(x_) || !IndexAgrees(y_) || x_.byObj.size() != y_.byObj.size())
            return false;
        for (const auto& [obj, key] : x_.byObj) {
            auto it = y_.byObj.find(obj);
            if (it == y_.byObj.end() || !(DecodeX(key) == DecodeY(it->second)))
                return false;
        }
        return true;
    }

private:
    struct Index {
        std::map<int64_t, T*> byKey;
        std::map<T*, int64_t> byObj;
        std::map<int64_t, T*> byRev;
    };

    static int32_t Clamp(int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    }
    static int32_t Trunc(double v) {
        return static_cast<int32_t>(std::clamp(v, double{INT32_MIN}, double{INT32_MAX}));
    }
    static int32_t KeyX(int32_t x, int32_t y) { return x * 524288 + y; }
    static int32_t KeyY(int32_t x, int32_t y) { return x + y * 4096; }
    static int64_t Join(int32_t high, int32_t low) {
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                    static_cast<uint32_t>(low));
    }
    static int32_t High(int64_t key) { return static_cast<int32_t>(key >> 32); }
    static int32_t Low(int64_t key) { return static_cast<int32_t>(key & 0xFFFFFFFF); }
    static int64_t Reverse(int64_t key) { return Join(Low(key), High(key)); }
    static CRect DecodeX(int64_t key) {
        const int32_t tl = High(key), br = Low(key);
        return {tl >> 19, tl & 0x7ffff, br >> 19, br & 0x7ffff};
    }
    static CRect DecodeY(int64_t key) {
        const int32_t tl = High(key), br = Low(key);
        return {tl & 0xfff, tl >> 12, br & 0xfff, br >> 12};
    }

    static void Enter(Index& index, T* obj, int32_t tl, int32_t br) {
        const int64_t key = Join(tl, br);
        index.byKey[key] = obj;
        index.byObj[obj] = key;
        index.byRev[Reverse(key)] = obj;
    }
    static void Erase(Index& index, T* obj) {
        auto it = index.byObj.find(obj);
        if (it == index.byObj.end())
            return;
        index.byKey.erase(it->second);
        index.byRev.erase(Reverse(it->second));
        index.byObj.erase(it);
    }
    static bool IndexAgrees(const Index& index) {
        if (index.byKey.size() != index.byObj.size() || index.byRev.size() != index.byObj.size())
            return false;
        for (const auto& [obj, key] : index.byObj) {
            auto k = index.byKey.find(key);
            auto r = index.byRev.find(Reverse(key));
            if (k == index.byKey.end() || k->second != obj || r == index.byRev.end() ||
                r->second != obj)
                return false;
        }
        return true;
    }

    void ClearIndexes() {
        x_ = Index();
        y_ = Index();
        heights_.clear();
    }

    bool Conflicts(const CRect& r) const {
        bool any = false;
        QueryEach(r, [&any](const CRect&, T*) { any = true; });
        return any;
    }

    // Calls fn(rect, object) for every rectangle that conflicts with q, in y-ordered order
    // (until fn returns false, when it returns a bool).
    // The parts of q outside the coordinate range hold no rectangle and are cut off first,
    // so that the corner keys of q stay within their 32 bits.
    template <class Fn>
    void QueryEach(CRect q, Fn fn) const {
        q.NormalizeRect();
        if (q.right < 0 || q.bottom < 0 || q.left > kMaxX || q.top > kMaxY || y_.byKey.empty())
            return;
        q.left = std::max(q.left, 0);
        q.top = std::max(q.top, 0);
        q.right = std::min(q.right, kMaxX);
        q.bottom = std::min(q.bottom, kMaxY);
        const int32_t qTlX = KeyX(q.left, q.top), qBrX = KeyX(q.right, q.bottom);
        const int32_t qTlY = KeyY(q.left, q.top), qBrY = KeyY(q.right, q.bottom);
        // No rectangle that starts more than the tallest height above q reaches down to it:
        // the walk starts at the first key of that row.
        const int32_t firstRow = std::max(0, q.top - *heights_.rbegin());
        for (auto it = y_.byKey.lower_bound(Join(KeyY(0, firstRow), 0)); it != y_.byKey.end();
             ++it) {
            const auto& [key, obj] = *it;
            if (High(key) > qBrY)
                break;
            if (Low(key) < qTlY)
                continue;
            const CRect r = DecodeY(key);
            if (KeyX(r.left, r.top) <= qBrX && KeyX(r.right, r.bottom) >= qTlX) {
                if constexpr (std::is_same_v<decltype(fn(r, obj)), bool>) {
                    if (!fn(r, obj))
                        return;  // the caller has what it wants
                } else {
                    fn(r, obj);
                }
            }
        }
    }

    // Moves every rectangle within the spacing of n below n (a scratch list of the rectangles
    // already moved keeps them apart), then, for each moved one in turn, makes room at its new
    // place and places it there.
    void MakeRoom(const CRect& n, int32_t a) {
        struct Moved {
            T* obj;
            CRect rect;
        };
        std::vector<CRect> scratch{n};
        std::vector<Moved> moved;
        CRect grown = n;
        grown.InflateRect(a, a);
        for (const Entry& e : Query(grown)) {
            Remove(e.ptr);
            int32_t scratchBottom = 0;
            for (const CRect& s : scratch)
                scratchBottom = std::max(scratchBottom, s.bottom);
            const CRect strip{Clamp(int64_t{e.rect.left} - a), 0, Clamp(int64_t{e.rect.right} + a),
                              scratchBottom};
            int32_t lowest = 0;
            for (const CRect& s : scratch) {
                if (s.left <= strip.right && s.right >= strip.left && s.top <= strip.bottom &&
                    s.bottom >= strip.top)
                    lowest = std::max(lowest, s.bottom);
            }
            const int64_t top = int64_t{a} + 1 + lowest;
            const CRect rect{e.rect.left, Clamp(top), e.rect.right,
                             Clamp(top + e.rect.bottom - e.rect.top)};
            scratch.push_back(rect);
            moved.push_back({e.ptr, rect});
        }
        // Each moved rectangle is placed as soon as its own room is made, so that the room
        // made for the next one pushes it along instead of taking its place.
        for (const Moved& m : moved) {
            MakeRoom(m.rect, a);
            Place(m.obj, m.rect);
        }
    }

    template <class QueryOf, class ScoreOf>
    T* Neighbour(const T* obj, QueryOf queryOf, ScoreOf scoreOf, bool largest) const {
        CRect self;
        if (!RectOf(obj, self))
            return nullptr;
        const CRect q = queryOf(self);
        T* best = const_cast<T*>(obj);
        if (q.right < q.left || q.bottom < q.top)
            return best;  // the query would reach past the plane's edge
        bool found = false;
        int64_t bestScore = 0;
        QueryEach(q, [&](const CRect& r, T* candidate) {
            if (candidate == obj)
                return;
            const int64_t score = scoreOf(self, r);
            if (!found || (largest ? score >= bestScore : score <= bestScore)) {
                found = true;
                bestScore = score;
                best = candidate;
            }
        });
        return best;
    }

    Index x_;
    Index y_;
    std::multiset<int32_t> heights_;  // the height of every placed rectangle
    int32_t width_ = -1;
};
