#pragma once
// The rule head records and their node forms. A rule text is a node "RULE" with the children
// "RH" (the head written by RHData) and "CORE" (the rule's own settings). Numbers are written
// "%d" (the rule id "%ld"); wide texts are stored as UTF-8. Keys a reader does not use are
// ignored; a missing key reads as 0 or empty.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class serialize_utf8;

// Thrown (as a plain int) by FengShu for a denominator of 0 outside text form.
constexpr int kFengShuZeroDenominator = 713059;
// Thrown (as a plain int) by the records' Generate when the node refuses a value (one holding
// 0xFE or 0xFF): a record is written whole or not at all.
constexpr int kRecordNotWritable = 713061;
// Throws kRecordNotWritable when a write into a node was refused.
void CheckNodeWrite(bool accepted);
// Thrown (as a plain int) where an exact result does not fit the 32-bit fields that hold it
// (fraction arithmetic and lowest mixed forms; the number kinds use it the same way).
constexpr int kNumberOutOfRange = 713056;

// An integer text: an optional leading '-' and at least one digit 0-9, nothing else.
bool IsIntegerText(const std::wstring& text);
// Reads an integer text; false (value untouched) for any other text and for a value that
// does not fit an int.
bool ParseIntegerText(const std::wstring& text, int& value);

// The numeric part of a decimal: Z + X / 10^B, where the last CB of the B places repeat
// without end (CB 0: terminating). FengShu::ToXiaoShu fills it; the decimal number kind is
// built on it.
struct DecimalDigits {
    int Z = 0;   // integer part
    int X = 0;   // the B places read as one integer
    int B = 1;   // number of places
    int CB = 0;  // number of recurring places at the end
};

// A fraction: whole part, numerator and denominator, or three texts that stand for them.
// Value: ZS + FZ / FM. Lowest mixed form: FM > 0, 0 <= FZ < FM, FZ and FM coprime (FZ 0 gives
// FM 1), so a negative value keeps a non-negative proper part (0&-1/4 is -1&3/4).
// Invariant: the denominator is not 0 unless the text flag is set; copying, loading or writing
// a value that breaks it throws kFengShuZeroDenominator, and so does every operation below
// that computes with such a value. A text form takes no part in arithmetic: operations that
// compute read its numeric fields as they stand.
// Node form: "ZS", "FZ", "FM", "BF" (0 or 1), "ZSF", "FZF", "FMF".
class FengShu {
public:
    FengShu() = default;
    // Not text form; throws kFengShuZeroDenominator for denominator 0.
    FengShu(int whole, int numerator, int denominator);
    FengShu(const FengShu& other);
    FengShu& operator=(const FengShu& other);

    // Writes the pairs into the node (nothing for a null node).
    virtual void Generate(serialize_utf8* node) const;
    // False for a null node. A loaded value that breaks the invariant throws and leaves this
    // value as it was.
    virtual bool Load(serialize_utf8* node);

    bool IsValid() const { return m_FengMu != 0 || m_bText; }

    // The lowest mixed form; a text form comes back unchanged. Throws kFengShuZeroDenominator,
    // or kNumberOutOfRange when the whole part leaves the int range.
    FengShu GetSimplest() const;
    // The value as a decimal of at most nine places, recurring part included (1/6 is Z 0,
    // X 16, B 2, CB 1). False for a text form and for a longer expansion (1/17, 1/1024).
    // Sets all four fields of out on success only. Throws kFengShuZeroDenominator.
    bool ToXiaoShu(DecimalDigits& out) const;
    // Equal as stored (0&2/4 differs from 0&1/2); false when either is a text form. Throws
    // kFengShuZeroDenominator.
    bool operator==(const FengShu& other) const;

    // Exact arithmetic, results in lowest mixed form, computed without overflow. Throw
    // kFengShuZeroDenominator for a zero denominator (dividing by zero included) and
    // kNumberOutOfRange for a result whose parts do not fit an int.
    FengShu Add(const FengShu& addend) const;
    FengShu Sub(const FengShu& subtrahend) const;
    FengShu Mul(const FengShu& factor) const;
    FengShu Div(const FengShu& divisor) const;

    // The relation of numerator and denominator as stored, against condition flags: 1 FZ < FM,
    // 2 FZ = FM, 4 FZ > FM allowed; 8 lowest terms required. False for a text form. Throws
    // kFengShuZeroDenominator.
    bool MatchCondition(int flags) const;

    // "%d&%d/%d" (three and a half is 3&1/2); a text form is ZSF&FZF/FMF.
    std::wstring GetText() const;
    // Reads a trimmed text "whole&numerator/denominator". A whole part that is no integer
    // text gives a text form with the three pieces. Otherwise numerator and denominator must
    // be integer texts, the denominator not 0, and the lowest mixed form must fit an int.
    // False (this value untouched) for anything else, "1&2" included.
    bool Parse(const std::wstring& text);

    int m_ZhengShu = 0;        // "ZS"
    int m_FengZi = 0;          // "FZ"
    int m_FengMu = 1;          // "FM"
    bool m_bText = false;      // "BF": the parts are kept as texts
    std::wstring m_ZhengShuF;  // "ZSF"
    std::wstring m_FengZiF;    // "FZF"
    std::wstring m_FengMuF;    // "FMF"
};

// The difficulty: the fraction's numerator is the level (from 0), its denominator the highest
// level allowed. Node form: that of the fraction (node "DL").
class DifficultLevel {
public:
    DifficultLevel();

    virtual void Generate(serialize_utf8* node) const;
    virtual bool Load(serialize_utf8* node);

    // The level becomes the smaller of nl and the highest level; a negative nl is kept. Out of
    // range values are reported as diagnostics.
    void SetLevel(int nl);
    // The level's name; "err level" (and a diagnostic) outside 0 to 5.
    std::wstring ToString() const;

    FengShu m_level;
};

// Which problem types a rule offers (the problem-type dialog shows these choices).
struct TiTypeOffer {
    bool normal = true;
    bool column = false;
    bool equation = false;
    bool fillDigits = false;
};

// The problem type. Node form ("TT"): "TX", "TXE", "ES" and the child "DL". Older texts carry
// the level as "FBL" instead of "DL".
class TiType {
public:
    virtual void Generate(serialize_utf8* node) const;
    // False only for a null node.
    virtual bool Load(serialize_utf8* node);

    // The type's text for the user, for example "常规题 填数 (一般)"; empty for an unknown TX.
    std::wstring GetText() const;

    TiTypeOffer m_offer;     // not part of the node form
    int TX = 0;              // 0 normal, 1 column form, 2 a missing value to fill in
    int TXE = 0;             // 1 when digits are to be filled in
    std::wstring ES = L"X";  // the letter to fill in; "X" stands for a linear equation
    DifficultLevel DL;
};

// The rule head. Node form ("RH"): "TA", "RULE_ID", "RULE_NAME", "COREMD6", "V" = "N" only
// when V is false, and the child "TT".
//
// As an engine's run data the counters and flags are shared by the engine's threads: compound
// changes go under m_cs; the values are atomics so that a plain read on another thread is
// sound. Copies take the values, never the lock.
class RHData {
public:
    RHData() = default;
    RHData(const RHData& other);
    RHData& operator=(const RHData& other);

    // False for a null node, a node not named "RH", a "TA" below 0 or above INT_MAX / 2 (the
    // limit is twice it; reported as a diagnostic), a "COREMD6" that could not be written back
    // (it holds 0xFE or 0xFF; reported as a diagnostic), a missing or 0 "RULE_ID", or an id
    // other than the stored one (0 accepts any). The first two change nothing; otherwise keys
    // read before a failure stay read.
    virtual bool Load(serialize_utf8* node, long id);
    // Names the node "RH" and writes the pairs and the child "TT". A COREMD6 that the node
    // refuses throws kRecordNotWritable before anything is written.
    virtual void Generate(serialize_utf8* node) const;

    // The sample key: the service library's check digest of the node "TTkey" with "CoreMD6"
    // and "TT" (the type's text); "" unless COREMD6 has 32 characters that the node accepts.
    std::string GetTTKey() const;

    bool V = true;
    std::wstring RULE_NAME;
    TiType TT;
    mutable std::recursive_mutex m_cs;
    std::atomic<int> wanted{12};  // "TA": problems per generation
    std::atomic<int> produced{0};
    std::atomic<int> limit{12};  // the current target; twice TA when TA is loaded
    std::atomic<uint8_t> stopped{0};
    std::atomic<uint8_t> finished{0};
    long RULE_ID = 0;     // a RuleGUIId
    std::string COREMD6;  // map key of the rule's "CORE" text
};
