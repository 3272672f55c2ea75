#pragma once
// The records of two bus requests that hand blocks to the result page (the shell's problem-set
// frame). They live on the sender's stack for the synchronous send; the receiver writes only
// the result flag. The record's address comes as wparam or lparam (either may carry it).
//   MSG_LOAD_SUBJECTS           LoadSubjectsRecord: the page loads the page text; its blocks
//                               are appended to the vector; loaded tells whether it worked
//   MSG_SUBRULE_SUBJECTS_READY  SubRuleSubjectsRecord: the set's cells go into the target
//                               block; done becomes true
#include <string>
#include <vector>

#include "interfaces/BusPayload.h"

class CellDataOneSet;

struct LoadSubjectsRecord {
    const std::string* text = nullptr;
    std::vector<CellDataOneSet*>* blocks = nullptr;
    bool loaded = false;
};

struct SubRuleSubjectsRecord {
    CellDataOneSet* set = nullptr;
    CellDataOneSet* target = nullptr;
    bool done = false;
};

template <>
struct BusPayload<MSG_LOAD_SUBJECTS> : BusArgs<LoadSubjectsRecord*, LoadSubjectsRecord*> {};
template <>
struct BusPayload<MSG_SUBRULE_SUBJECTS_READY>
    : BusArgs<SubRuleSubjectsRecord*, SubRuleSubjectsRecord*> {};
