#pragma once
// ProblemSet: what an engine core hands over at the end of a run, before anything becomes a
// cell. Plain data with no page or widget type, so that cores, tools and combiners can read
// it on any thread; the rule's thin engine turns it into cells of a block (EngineOutput.h).
#include <string>
#include <vector>

// One generated problem.
struct Problem {
    std::wstring question;
    std::wstring answer;
    int weight = 0;  // the difficulty score the engine's GetWeight gives the question
};

struct ProblemSet {
    std::wstring title;         // the rule's name; the answer block adds " [答案]"
    std::wstring templateName;  // the cell template that shows every problem of the set
    std::string sampleKey;      // the key under which the set is stored as the rule's sample
    std::vector<Problem> problems;
    // The block shows the answers rather than the questions (a rule whose questions are all
    // the same, such as the answers of one given sudoku).
    bool showAnswers = false;
    // What the user is told once the set is out (the shortfall notice); empty for nothing.
    std::wstring notice;
};
