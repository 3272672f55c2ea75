/*
 * Keeps a grid of 81 digits, 0 for empty, beside a count per cell of the peers that hold the same
 * digit, and converts the digits to and from an 81-character text. The counts are adjusted by
 * difference rather than recomputed: SetDigit compares a cell's old and new digit with its 20
 * peers and leaves storing the digit to its caller. SetData and FromText write digits without
 * touching the counts. The peer table built here also serves the propagation of Candidate9x9.
 */
#include "rules/wendak/core/Ori9x9.h"

#include "foundation/bindings/Msg.h"
#include "foundation/tree/serialize_utf8.h"

namespace {

constexpr char kKey[] = "M_NUM9X9";

// Each cell gets 8 peers from its row, 8 from its column and 4 from its box. The box loop skips
// the cell's own row and column, since a peer listed twice would overrun the 20 places and count
// conflicts double.
std::array<std::array<int, 20>, Ori9x9::kCells> MakePeers() {
    std::array<std::array<int, 20>, Ori9x9::kCells> peers{};
    for (int idx = 0; idx < Ori9x9::kCells; ++idx) {
        const int row = idx / 9, col = idx % 9;
        int n = 0;
        for (int c = 0; c < 9; ++c)
            if (c != col)
                peers[idx][n++] = row * 9 + c;
        for (int r = 0; r < 9; ++r)
            if (r != row)
                peers[idx][n++] = r * 9 + col;
        const int r0 = row / 3 * 3, c0 = col / 3 * 3;
        for (int r = r0; r < r0 + 3; ++r)
            for (int c = c0; c < c0 + 3; ++c)
                if (r != row && c != col)
                    peers[idx][n++] = r * 9 + c;
    }
    return peers;
}

// The line is the caller's, so the report points to the access that failed.
bool InRange(int idx, int line) {
    if (idx < 0) {
        SendDiagnostic("Ori9x9", "Ori9x9::Check", line, "idx >= 0");
        return false;
    }
    if (idx >= Ori9x9::kCells) {
        SendDiagnostic("Ori9x9", "Ori9x9::Check", line, "idx < 81");
        return false;
    }
    return true;
}

bool IsDigitText(const std::wstring& text) {
    if (text.size() != Ori9x9::kCells)
        return false;
    for (wchar_t ch : text)
        if (ch < L'0' || ch > L'9')
            return false;
    return true;
}

}  // namespace

const std::array<std::array<int, 20>, Ori9x9::kCells>& SudokuPeers() {
    // Built once, on the first call; the language guards this initialisation when several tasks
    // arrive together.
    static const auto peers = MakePeers();
    return peers;
}

void Ori9x9::Generate_serialize_utf8(serialize_utf8* node) const {
    if (node)
        node->set_attr_w(kKey, ToString());
}

bool Ori9x9::Load_serialize_utf8(serialize_utf8* node) {
    if (!node) {
        SendDiagnostic("Ori9x9", "Ori9x9::Load_serialize_utf8", __LINE__, "_sz");
        return false;
    }
    const std::wstring text = node->get_attr_w(kKey);
    // The whole text is checked before the first change, so a refused text leaves the grid as it
    // was.
    if (!IsDigitText(text))
        return false;
    for (int i = 0; i < kCells; ++i) {
        const int digit = text[i] - L'0';
        // Must come before the store, because SetDigit reads the old digit from m_num9x9.
        SetDigit(i, digit);
        m_num9x9[i] = digit;
    }
    return true;
}

std::wstring Ori9x9::ToString() const {
    std::wstring text;
    text.reserve(kCells);
    for (int v : m_num9x9) {
        if (v < 0)
            SendDiagnostic("Ori9x9", "Ori9x9::ToString", __LINE__, "0 <= m_num9x9[loop]");
        if (v > 9)
            SendDiagnostic("Ori9x9", "Ori9x9::ToString", __LINE__, "9 >= m_num9x9[loop]");
        text += std::to_wstring(v);
    }
    return text;
}

bool Ori9x9::FromText(const std::wstring& text) {
    if (!IsDigitText(text))
        return false;
    for (int i = 0; i < kCells; ++i)
        m_num9x9[i] = text[i] - L'0';
    return true;
}

int Ori9x9::GetData(int idx) const {
    return InRange(idx, __LINE__) ? m_num9x9[idx] : 0;
}

void Ori9x9::SetData(int idx, int value) {
    if (InRange(idx, __LINE__))
        m_num9x9[idx] = value;
}

int Ori9x9::GetColor(int idx) const {
    return InRange(idx, __LINE__) ? m_conflict9x9[idx] : 0;
}

// Conflicts are counted on both sides. If a cell changes from 5 to 7 and one peer holds 5, both
// counts drop by one; a peer holding 7 raises both. Empty peers are skipped, so clearing only
// lowers counts, and setting the same digit again cancels out.
void Ori9x9::SetDigit(int idx, int newDigit) {
    if (!InRange(idx, __LINE__))
        return;
    const int current = m_num9x9[idx];
    for (int peer : SudokuPeers()[idx]) {
        const int d = m_num9x9[peer];
        if (d == 0)
            continue;
        if (d == current) {
            --m_conflict9x9[peer];
            --m_conflict9x9[idx];
        }
        if (d == newDigit) {
            ++m_conflict9x9[peer];
            ++m_conflict9x9[idx];
        }
    }
}

// Digit d is bit d - 1 here, so peers holding 1 and 3 give 5; the candidate grid uses bit 3 + d
// instead.
int Ori9x9::UsedDigits(int idx) const {
    if (idx < 0 || idx >= kCells)
        return 0;
    int used = 0;
    for (int peer : SudokuPeers()[idx])
        if (m_num9x9[peer] >= 1 && m_num9x9[peer] <= 9)
            used |= 1 << (m_num9x9[peer] - 1);
    return used;
}

void Ori9x9::Clear() {
    m_num9x9.fill(0);
    m_conflict9x9.fill(0);
}

bool Ori9x9::HasConflict() const {
    for (int c : m_conflict9x9)
        if (c > 0)
            return true;
    return false;
}

bool Ori9x9::IsFull() const {
    for (int v : m_num9x9)
        if (v == 0)
            return false;
    return true;
}
