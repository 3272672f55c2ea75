#pragma once
// Bracket: how many brackets of each kind an expression may hold: parentheses ( ), square
// brackets [ ] and braces { }, each 0 to kMaxCount (4) when read from a node or set in the
// bracket dialog.
//
// Node form (node "ADVANCE" in the rules): "SBRACKET", "MBRACKET", "BBRACKET".
#include <string>

class serialize_utf8;

class Bracket {
public:
    // The most brackets of one kind.
    static constexpr unsigned int kMaxCount = 4;
    // True for a count of one kind that the records and the dialog keep: 0 to kMaxCount.
    static constexpr bool IsCountAllowed(unsigned int count) { return count <= kMaxCount; }

    virtual ~Bracket() = default;

    // Writes the three counts (nothing for a null node).
    virtual void Generate(serialize_utf8* node) const;
    // A count that is not allowed (a negative one included, read as unsigned) becomes 0. False only
    // for a null node, which changes nothing.
    virtual bool Load(serialize_utf8* node);

    // The fewest calculation steps an expression needs to hold the counts; 100 for a
    // combination that is not supported.
    int GetMinSteps() const;
    // "{%d}" braces, "[%d]" square brackets, "(%d)" parentheses, each only when not 0;
    // "无括号" when all are 0.
    std::wstring GetText() const;
    // Why the counts do not suit an expression of the given number of steps: fewer
    // parentheses than square brackets, fewer square brackets than braces, or more steps
    // needed than it has. Empty when they suit it. The bracket dialog asks with 100 steps.
    std::wstring CheckMessage(int steps) const;
    // CheckMessage as the rules use it: a message goes to the user as a notice; true when
    // there is none.
    bool Check(int steps) const;

    unsigned int m_small = 0;   // "SBRACKET": ( )
    unsigned int m_middle = 0;  // "MBRACKET": [ ]
    unsigned int m_large = 0;   // "BBRACKET": { }
};
