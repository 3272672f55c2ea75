#pragma once
// Ori9x9: the plain digit grid of the sudoku rule (the board and the settings store it), with
// the conflict count of every cell for the board's red colouring. Cells 0..80 run row by row;
// the peers of a cell are the 20 other cells of its row, column and box.
//
// Text form: 81 characters, one decimal digit per cell, '0' for an empty cell; node key
// "M_NUM9X9". A text of any other length, or with a character that is not a decimal digit, is
// refused and changes nothing.
#include <array>
#include <string>

class serialize_utf8;

class Ori9x9 {
public:
    static constexpr int kCells = 81;

    virtual ~Ori9x9() = default;

    // Writes ToString() under "M_NUM9X9"; nothing for a null node.
    virtual void Generate_serialize_utf8(serialize_utf8* node) const;
    // Reads "M_NUM9X9" with conflict counting (SetDigit for every cell in order); false, with
    // the grid unchanged, for a null node or a text that is not 81 decimal digits.
    virtual bool Load_serialize_utf8(serialize_utf8* node);

    std::wstring ToString() const;
    // 81 decimal digits stored without conflict counting; false (nothing changed) otherwise.
    bool FromText(const std::wstring& text);

    // The digit of a cell, 0 for empty; an index outside 0..80 is reported and reads as 0.
    int GetData(int idx) const;
    // Stores a digit without touching the conflict counts.
    void SetData(int idx, int value);
    // The conflict count of a cell: peers holding the cell's non-zero digit.
    int GetColor(int idx) const;
    // Updates the conflict counts for the digit cell idx is about to take (the caller then
    // stores it): peers holding the current digit lose one with the cell, peers holding the
    // new digit gain one with it.
    void SetDigit(int idx, int newDigit);
    // Bit d-1 for every digit d a peer of idx holds; 0 for an index outside 0..80.
    int UsedDigits(int idx) const;
    // Both arrays set to 0.
    void Clear();
    bool HasConflict() const;
    bool IsFull() const;

    std::array<int, kCells> m_num9x9{};
    std::array<int, kCells> m_conflict9x9{};
};

// The 20 peers of every cell, in row, column, box order.
const std::array<std::array<int, 20>, Ori9x9::kCells>& SudokuPeers();
