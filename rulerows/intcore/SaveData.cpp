/*
 * Collects the problems of a run from several workers and then cuts, fills up or rewrites the
 * collection for output. A worker first claims a place in the head's produced count and then
 * pushes its problem onto a lock-free list; Settle later merges the lists into the pool by place.
 * The pool is two deques, keys and problems, in which one index means one problem, so each change
 * must touch both. Prune picks what to drop from the pieces of the keys, FillUp copies entries at
 * random, and MakeFillIn turns answers into questions with a gap.
 */
#include "rulerows/intcore/SaveData.h"

#include <algorithm>
#include <memory>

#include "foundation/bindings/Msg.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/records/RHData.h"
#include "interfaces/BusSend.h"
#include "numkinds/YLS.h"
#include "platform/runtime/crt_rand.h"
#include "rulecommon/plugin/TextOps.h"

namespace {

// Texts are matched against these exact characters; an ASCII + or = is seen neither as an operator
// nor as a relation by the functions below.
constexpr wchar_t kMul = L'\u00D7';
constexpr wchar_t kDiv = L'\u00F7';
constexpr wchar_t kAdd = L'\uFF0B';
constexpr wchar_t kSub = L'\uFF0D';
constexpr wchar_t kEqual = L'\uFF1D';
constexpr wchar_t kEllipsis = L'\u2026';
constexpr wchar_t kDefaultFill[] = L"\u03A7";  // Χ

bool IsRelation(wchar_t c) {
    return c == L'\u2260' || c == L'\u2264' || c == L'\u2265' || c == L'\uFF1C' || c == kEqual ||
           c == L'\uFF1E';
}
bool IsOperator(wchar_t c) {
    return c == kMul || c == kDiv || c == kAdd || c == kSub;
}
// The characters that join digits belong to the number, so MakeFillIn cuts out 12.5 or 3/4 as one
// piece. A minus sign does not belong and stays in the text.
bool IsNumberChar(wchar_t c) {
    return (c >= L'0' && c <= L'9') || c == L'&' || c == L'.' || c == L'/' || c == L':';
}

// The weight of a number read from a text; a text that does not read as a number weighs what
// was read (nothing: 0) after the diagnostic.
int NumberWeight(const std::wstring& text, int line) {
    // The line argument only labels the diagnostic; it has no part in the weight.
    YLS tmp;
    if (!tmp.Parse(text))
        SendDiagnostic("iCore", "SaveData::ParseWeight", line, "tmp.LoadFromStr(str)");
    return tmp.GetWeight();
}

bool IsIntegerPiece(const std::wstring& piece) {
    // One leading ASCII minus is allowed, but digits must follow: "-5" passes, "-" and an empty
    // piece do not.
    size_t i = piece.size() > 0 && piece[0] == L'-' ? 1 : 0;
    if (i >= piece.size())
        return false;
    for (; i < piece.size(); ++i) {
        if (piece[i] < L'0' || piece[i] > L'9')
            return false;
    }
    return true;
}

std::vector<std::wstring> Pieces(const std::wstring& key) {
    return SplitString(key, L";");
}

}  // namespace

bool QueryDupSetting(const std::string& path) {
    // Stays true when no service is bound or the message leaves it untouched.
    bool allowed = true;
    if (iTivolkProxy* service = GetTivolkPtr()) {
        const std::string key = path + "Dup";
        BusDispatch<MSG_LOCAL_READ_BOOL>(service, key.c_str(), &allowed);
    }
    return allowed;
}

SaveData::SaveData(RHData* head) : m_pHead(head) {}

SaveData::~SaveData() {
    // Arrivals are raw allocations owned by their lists; settling hands them to unique_ptr, which
    // frees those still waiting.
    Settle();
}

void SaveData::Clear() {
    m_tried.Clear();
    m_seen.Clear();
    // Settling must come before the pools are emptied, or waiting arrivals would enter the pool at
    // the next call. The head's produced count is not reset here.
    Settle();
    m_keys.clear();
    m_problems.clear();
}

bool SaveData::TryAddKey(const std::wstring& text) {
    return m_tried.Insert(text);
}

bool SaveData::IsTried(const std::wstring& text) const {
    return m_tried.Contains(text);
}

bool SaveData::InsertKey(const std::wstring& text) {
    return m_seen.Insert(text);
}

// The arrival list of the calling thread: threads take the lists in turn as they first store.
size_t SaveData::ArrivalListOfThread() {
    // The counter is shared by all stores, and a thread keeps its number for life. From the 65th
    // thread on lists are shared, which the push in AddProblem allows for.
    static std::atomic<size_t> next{0};
    thread_local const size_t list = next.fetch_add(1, std::memory_order_relaxed) % kArrivalLists;
    return list;
}

bool SaveData::AddProblem(std::wstring key, std::wstring question, std::wstring answer) {
    // A failed exchange reloads produced, so the limit is tested again before each try. With a
    // limit of 100 and two workers that both read 99, one takes place 99 and the other then reads
    // 100 and gives up. The value claimed is unique and becomes the arrival's place.
    int produced = m_pHead->produced.load();
    do {
        if (produced >= m_pHead->limit.load())
            return false;
    } while (!m_pHead->produced.compare_exchange_weak(produced, produced + 1));
    std::atomic<Arrival*>& list = m_arrivals[ArrivalListOfThread()].last;
    auto* arrival = new Arrival{std::move(key), std::move(question), std::move(answer), produced,
                                list.load(std::memory_order_relaxed)};
    // A failed exchange writes the list's present head into arrival->next, so the body has nothing
    // to do. The release order pairs with the acquire in Settle, which makes the three texts
    // visible to the thread that reads them.
    while (!list.compare_exchange_weak(arrival->next, arrival, std::memory_order_release,
                                       std::memory_order_relaxed)) {
    }
    return true;
}

void SaveData::Settle() {
    std::vector<std::unique_ptr<Arrival>> arrivals;
    for (ArrivalList& list : m_arrivals) {
        if (!list.last.load(std::memory_order_relaxed))
            continue;  // no worker runs: nothing comes meanwhile
        // The exchange detaches the whole chain at once, and each node passes into the ownership
        // of the local vector.
        for (Arrival* a = list.last.exchange(nullptr, std::memory_order_acquire); a;) {
            Arrival* before = a->next;
            arrivals.emplace_back(a);
            a = before;
        }
    }
    if (arrivals.empty())
        return;
    // Each list holds its thread's problems last first: in the order of their places, the
    // lists merged.
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const auto& a, const auto& b) { return a->place < b->place; });
    for (const std::unique_ptr<Arrival>& arrival : arrivals) {
        m_keys.push_back(std::move(arrival->key));
        m_problems.emplace_back(std::move(arrival->question), std::move(arrival->answer));
    }
}

bool SaveData::AskDupSetting() const {
    if (m_pHead->stopped.load() != 0 || m_pHead->produced.load() >= m_pHead->wanted.load())
        return false;
    return QueryDupSetting(kDupSettingPath);
}

void SaveData::FillUp() {
    Settle();
    for (;;) {
        {
            // The load, the tests and the store are separate steps, held together by the head's
            // lock. AddProblem does not take this lock, so no worker may run here.
            std::lock_guard<std::recursive_mutex> head(m_pHead->m_cs);
            const int produced = m_pHead->produced.load();
            // With nothing stored there is nothing to repeat, and an empty pool would make the
            // modulo below divide by zero.
            if (produced == 0 || produced >= m_pHead->wanted.load() || m_keys.empty())
                return;
            m_pHead->produced.store(produced + 1);
        }
        // The size is read anew in each round, so a repeat may be repeated in turn.
        const size_t i = static_cast<size_t>(crt_rand()) % m_keys.size();
        m_keys.push_back(std::wstring(m_keys[i]));
        m_problems.push_back(std::pair<std::wstring, std::wstring>(m_problems[i]));
    }
}

void SaveData::Prune() {
    Settle();
    // Dropping problems does not lower produced; after a cut the pool holds fewer problems than
    // the count says.
    const int produced = m_pHead->produced.load();
    const int wanted = m_pHead->wanted.load();
    if (produced <= wanted) {
        if (AskDupSetting())
            FillUp();
        return;
    }
    // With 100 wanted, this stage runs until 180 are left. The piece counts are taken again for
    // each drop, since a removal changes what is common.
    while (static_cast<double>(m_problems.size()) > 1.8 * wanted)
        RemoveProblem(m_problems[PickMostCommon()]);

    // Each distinct piece is parsed once, which also keeps a piece that does not parse from
    // sending its diagnostic for every key. Later steps only remove keys, so the table stays
    // complete.
    std::unordered_map<std::wstring, int> weights;
    for (const std::wstring& key : m_keys) {
        for (const std::wstring& piece : Pieces(key)) {
            if (!weights.count(piece))
                weights.emplace(piece, ParseWeight(piece));
        }
    }
    while (m_problems.size() > static_cast<size_t>(std::max(wanted, 0)))
        RemoveProblem(m_problems[PickToDrop(weights)]);
}

// A problem's score is the sum of its pieces' counts over the pool. For the keys "3＋;＋4;",
// "3＋;＋5;" and "6＋;＋7;" the scores are 3, 3 and 2, and the second is picked. Longer keys tend to
// score higher.
size_t SaveData::PickMostCommon() const {
    std::unordered_map<std::wstring, int> counts;
    std::vector<std::vector<std::wstring>> pieces;
    pieces.reserve(m_keys.size());
    for (const std::wstring& key : m_keys) {
        pieces.push_back(Pieces(key));
        for (const std::wstring& piece : pieces.back())
            ++counts[piece];
    }
    // The highest score; among equal scores the problem that came last.
    size_t pick = 0;
    long long best = -1;
    for (size_t i = 0; i < pieces.size(); ++i) {
        long long score = 0;
        for (const std::wstring& piece : pieces[i])
            score += counts[piece];
        if (score >= best) {
            best = score;
            pick = i;
        }
    }
    return pick;
}

// Sorts the pool by weight and draws one position at random. The pool must not be empty, as its
// size serves as a divisor; Prune calls this only while it holds more than the wanted count.
size_t SaveData::PickToDrop(const std::unordered_map<std::wstring, int>& weights) const {
    std::vector<std::pair<long long, size_t>> order;  // (weight, pool position)
    order.reserve(m_keys.size());
    for (size_t i = 0; i < m_keys.size(); ++i) {
        long long weight = 0;
        for (const std::wstring& piece : Pieces(m_keys[i])) {
            auto it = weights.find(piece);
            weight += it == weights.end() ? ParseWeight(piece) : it->second;
        }
        order.emplace_back(weight, i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    // The band of the difficulty level (band 0 the lightest) is never dropped from. Levels and
    // level come from the rule text: at least one level, the level one of them.
    const long long count = static_cast<long long>(order.size());
    const FengShu& fraction = m_pHead->TT.DL.m_level;
    // The fraction is read as level over levels. Both are forced into range, so a denominator of 0
    // cannot divide by zero and the level stays below levels.
    const long long levels = std::max(fraction.m_FengMu, 1);
    const long long level = std::clamp<long long>(fraction.m_FengZi, 0, levels - 1);
    const long long band = count / levels;
    long long n;
    // With a single level the band is the whole pool and count - band is 0, which cannot be a
    // modulus, so the draw covers everything.
    if (count - band <= 0) {
        n = crt_rand() % count;
    } else {
        n = crt_rand() % (count - band);
        if (n > level * band)
            n += band;
    }
    return order[static_cast<size_t>(n)].second;
}

void SaveData::RemoveProblem(const std::pair<std::wstring, std::wstring>& problem) {
    const std::pair<std::wstring, std::wstring> copy(problem);  // the pool entry goes away
    // The search is by question and answer, so among equal repeats the first goes, which may not
    // be the one picked. Its key at the same index goes with it.
    for (size_t i = 0; i < m_problems.size(); ++i) {
        if (m_problems[i] == copy) {
            m_problems.erase(m_problems.begin() + static_cast<std::ptrdiff_t>(i));
            m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void SaveData::MakeFillIn() {
    if (m_pHead->TT.TX != 2)
        return;
    Settle();
    const std::wstring fill = m_pHead->TT.ES.empty() ? std::wstring(kDefaultFill) : m_pHead->TT.ES;
    for (auto& [question, answer] : m_problems) {
        int left = 0;
        int right = 0;
        bool relation = false;
        for (wchar_t c : answer) {
            if (IsRelation(c))
                relation = true;
            else if (IsOperator(c))
                ++(relation ? right : left);
        }
        // "3＋4＝7" has one operator on the left and none on the right, so k is 0 or 1 and the 7
        // stays. "3＋4＝2＋5" gives 2 + 2 = 4 choices, all its numbers. Without a relation sign every
        // operator counts as left.
        const int choices = left + 1 + (right >= 1 ? right + 1 : 0);
        const int k = crt_rand() % choices;

        // The k-th number (a maximal run of digits and "&./:"); the first when there are
        // fewer.
        std::vector<std::pair<size_t, size_t>> numbers;  // (start, length)
        for (size_t i = 0; i < answer.size(); ++i) {
            if (!IsNumberChar(answer[i]))
                continue;
            size_t end = i;
            while (end < answer.size() && IsNumberChar(answer[end]))
                ++end;
            numbers.emplace_back(i, end - i);
            // The loop's own step then passes over the character at end, which is known not to
            // belong to a number.
            i = end;
        }
        question = answer;
        if (!numbers.empty()) {
            const auto& cut = numbers[static_cast<size_t>(k) < numbers.size() ? k : 0];
            question.replace(cut.first, cut.second, fill);
        }
    }
}

int SaveData::TianShuBoxWeight(const TiType& type, const std::wstring& text) {
    if (type.TXE != 1)
        return 0;
    // "□＋□＝12" gives 6.
    return 3 * static_cast<int>(std::count(text.begin(), text.end(), L'\u25A1'));
}

int SaveData::ParseWeight(const std::wstring& piece) {
    // The first sign found decides the rule for the whole piece. It is overwritten with a space,
    // not erased, so index i + 1 still names the next character.
    for (size_t i = 0; i < piece.size(); ++i) {
        const wchar_t c = piece[i];
        if (c != kMul && c != kDiv && c != kAdd && c != kSub && c != kEqual && c != kEllipsis)
            continue;
        std::wstring number = piece;
        number[i] = L' ';
        // The cast cuts the fraction: a number weight of 4 after × gives 6.4 and so 6.
        if (c == kMul || c == kDiv)
            return static_cast<int>(NumberWeight(number, 1262) * 1.6);
        if (c == kAdd || c == kSub)
            return NumberWeight(number, 1256) + 2;
        if (c == kEqual)
            return NumberWeight(number, 1268);
        // The ellipsis is taken as two characters, and the one after the first is blanked unseen.
        // A piece with a single "…" would lose the first digit behind it.
        if (i + 1 < number.size())
            number[i + 1] = L' ';
        return NumberWeight(number, 1275);
    }
    // An ASCII minus is not among the signs above, so "-5" arrives here whole and weighs as a
    // number.
    if (IsIntegerPiece(piece))
        return NumberWeight(piece, 1282);
    return 1;
}
