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

// A fraction: whole part, numerator and denominator, or three texts that stand for them.
// Invariant: the denominator is not 0 unless the text flag is set; copying, loading or writing
// a value that breaks it throws kFengShuZeroDenominator.
// Node form: "ZS", "FZ", "FM", "BF" (0 or 1), "ZSF", "FZF", "FMF".
class FengShu {
public:
    FengShu() = default;
    FengShu(const FengShu& other);
    FengShu& operator=(const FengShu& other);

    // Writes the pairs into the node (nothing for a null node).
    virtual void Generate(serialize_utf8* node) const;
    // False for a null node. A loaded value that breaks the invariant throws and leaves this
    // value as it was.
    virtual bool Load(serialize_utf8* node);

    bool IsValid() const { return m_FengMu != 0 || m_bText; }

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
