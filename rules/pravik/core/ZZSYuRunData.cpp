#include "rules/pravik/core/ZZSYuRunData.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/codec/DecimalText.h"
#include "foundation/records/RHData.h"

namespace {

const wchar_t kDivSign[] = L"\u00F7";
const wchar_t kEqSign[] = L"\uFF1D";
const wchar_t kRemainderSign[] = L"\u2026\u2026";

int Level(const TiType& type) {
    return std::clamp(type.DL.m_level.m_FengZi, 0, 1000);
}

bool FromZero(const ZSRange& range) {
    return range.IsValid() && range.m_from >= 0;
}

// "d÷s＝q……r" from four texts.
std::wstring Line(const std::wstring& d, const std::wstring& s, const std::wstring& q,
                  const std::wstring& r) {
    std::wstring line;  // one allocation: workers make these on every problem
    line.reserve(d.size() + s.size() + q.size() + r.size() + 4);
    line.append(d).append(kDivSign).append(s).append(kEqSign).append(q);
    line.append(kRemainderSign).append(r);
    return line;
}

// The key pieces "d÷;÷s;＝q;……r;".
std::wstring Pieces(const std::wstring& d, const std::wstring& s, const std::wstring& q,
                    const std::wstring& r) {
    std::wstring pieces;
    pieces.reserve(d.size() + s.size() + q.size() + r.size() + 9);
    pieces.append(d).append(kDivSign).append(L";").append(kDivSign).append(s).append(L";");
    pieces.append(kEqSign).append(q).append(L";").append(kRemainderSign).append(r).append(L";");
    return pieces;
}

}  // namespace

ZZSYuRunData::ZZSYuRunData() : m_SaveData(&m_RHData) {}

std::string ZZSYuRunData::CheckRunnable(const ZZSYuCore& core) {
    const RHData& head = core.m_RHData;
    if (head.wanted.load() < 0 || head.wanted.load() > RHData::kMaxWanted)
        return "the problem count " + std::to_string(head.wanted.load()) + " is not 0 to " +
               std::to_string(RHData::kMaxWanted);
    const TiType& type = head.TT;
    if (type.TX < 0 || type.TX > 2 || type.TXE < 0 || type.TXE > 1)
        return "unknown problem type TX " + std::to_string(type.TX) + ", TXE " +
               std::to_string(type.TXE);
    if (core.m_vecRows.size() > kMaxRows)
        return "more than 10 rows";
    if (const ZZSYuCoreRow* row = core.SelectedRow()) {
        for (const ZSRange* range : {&row->L, &row->R, &row->V, &row->Y}) {
            if (!FromZero(*range))
                return "the selected row has a range below 0 or inverted";
        }
        if (row->R.m_from < 1)
            return "the selected row's divisor range holds 0";
    }
    return std::string();
}

void ZZSYuRunData::Prepare(const ZZSYuCore& loaded) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_RHData.m_cs);
        static_cast<ZZSYuCore&>(*this) = loaded;
        m_RHData.produced.store(0);
        m_RHData.stopped.store(0);
        m_RHData.finished.store(0);
    }
    m_SaveData.Clear();
    m_tried.Clear();
    m_emitted.Clear();
    m_hasRanges = false;
    m_Loop.Reset();
    const ZZSYuCoreRow* row = SelectedRow();
    if (!row)
        return;
    ZSRange D(row->L), S(row->R), Q(row->V), M(row->Y);
    try {
        const ZSRange dividends = ZSRange::Intersect(D, ZSRange::Add(ZSRange::Mul(S, Q), M));
        if (!dividends.IsValid())
            return;
        D.SetBounds(dividends);
        const ZSRange divisors = ZSRange::Intersect(S, ZSRange(M.m_from + 1, S.m_to));
        if (!divisors.IsValid())
            return;
        S.SetBounds(divisors);
        const ZSRange remainders = ZSRange::Intersect(M, ZSRange(0, S.m_to - 1));
        if (!remainders.IsValid())
            return;
        M.SetBounds(remainders);
    } catch (int) {
        return;  // an operand range left empty
    }
    m_D = D;
    m_S = S;
    m_Q = Q;
    m_M = M;
    m_hasRanges = true;
}

bool ZZSYuRunData::Stopped() const {
    return m_RHData.stopped.load() != 0;
}

bool ZZSYuRunData::Done() {
    return m_Loop.IsOver();
}

ZSRange::WalkStop ZZSYuRunData::WalkStop() {
    return {[](void* run) { return static_cast<ZZSYuRunData*>(run)->Done(); }, this};
}

bool ZZSYuRunData::TakeTried(uint64_t key) {
    return m_tried.Add(key) != TriedSet::Added::kHeld;  // new, or past the cap: tried again
}

bool ZZSYuRunData::IsTried(uint64_t key) const {
    return m_tried.Contains(key);
}

bool ZZSYuRunData::GenerateStep() {
    if (!m_hasRanges || Done())
        return false;
    ZSRange dividends(m_D), divisors(m_S);
    int d;
    if (!dividends.Rand(d, WalkStop()))
        return false;
    do {
        if (IsTried(TriedKey(d, 0)))
            continue;  // every divisor of this dividend was tried
        int s;
        if (divisors.Rand(s, WalkStop())) {
            do {
                if (Done())
                    return false;
                const TriedSet::Added tried = m_tried.Add(TriedKey(d, s));
                if (tried == TriedSet::Added::kHeld)
                    continue;
                const int q = d / s, r = d % s;
                if (m_Q.Contains(q) && m_M.Contains(r) &&
                    Offer(d, s, q, r, tried == TriedSet::Added::kNew))
                    return true;
            } while (divisors.Next(s, WalkStop()));
        }
        TakeTried(TriedKey(d, 0));  // every divisor of this dividend was tried
    } while (!Done() && dividends.Next(d, WalkStop()));
    return false;
}

bool ZZSYuRunData::Offer(int d, int s, int q, int r, bool held) {
    // A pair that the tried set now holds is taken by no other walk in this run (the set only
    // grows, and once full stays full): only pairs taken past its cap need the emitted set.
    if (!held && !m_emitted.Insert(TriedKey(d, s)))
        return false;
    return Emit(d, s, q, r);
}

int ZZSYuRunData::CountSolutions(std::vector<TianShuNum>& nums) {
    TianShuNum& dividend = nums[0];
    TianShuNum& divisor = nums[1];
    TianShuNum& quotient = nums[2];
    TianShuNum& remainder = nums[3];
    int count = 0;
    TianShuOdometer remainders, quotients, divisors;
    remainders.Reset(remainder);
    do {
        quotients.Reset(quotient);
        do {
            if (Stopped())
                return 2;
            divisors.Reset(divisor);
            do {
                const int64_t v = divisor.m_trial;
                if (remainder.m_trial < v &&
                    dividend.Fits(remainder.m_trial + v * quotient.m_trial) && ++count > 1)
                    return count;
            } while (divisors.Step());
        } while (quotients.Step());
    } while (remainders.Step());
    return count;
}

bool ZZSYuRunData::Emit(int d, int s, int q, int r) {
    // A pair taken from the walk is built even when another worker has meanwhile found nothing
    // left and finished the run: it would otherwise be lost, tried but never made. Only a stop
    // ends it; the store drops what exceeds the limit.
    if (Stopped())
        return false;
    const TiType& type = m_RHData.TT;
    const std::wstring ds = DecimalText(d), ss = DecimalText(s), qs = DecimalText(q),
                       rs = DecimalText(r);
    std::wstring question;
    std::wstring answer = Line(ds, ss, qs, rs);
    // A question whose blanks depend on the pair can match that of another pair; the plain
    // one names its pair, which is handed over once in a run (Offer), so it never repeats.
    bool mayRepeat = true;
    if (type.TX == 1 && type.TXE == 1) {
        if (q == 0)
            return false;
        ShuShiTianShuData division(d, s, q, r, [this] { return Stopped(); });
        division.HideDigits();
        division.m_picker.KeepShare(6, Level(type) + 1);
        question = division.GetQuestion();
        answer = division.GetAnswer();
    } else if (type.TX == 0 && type.TXE == 1) {
        std::vector<TianShuNum> nums{TianShuNum(d), TianShuNum(s), TianShuNum(q), TianShuNum(r)};
        TianShuPicker picker(nums);
        while (picker.PickNext()) {
            if (CountSolutions(nums) == 1)
                picker.Keep();
            else
                picker.Reject();
        }
        picker.KeepShare(4, Level(type) + 1);
        question = Line(nums[0].m_text, nums[1].m_text, nums[2].m_text, nums[3].m_text);
    } else {
        question = Line(ds, ss, m_strYuReplace, m_strYuReplace);
        mayRepeat = false;
    }
    if (mayRepeat && !m_SaveData.InsertKey(question))
        return false;
    m_SaveData.AddProblem(Pieces(ds, ss, qs, rs), std::move(question), std::move(answer));
    return true;
}
