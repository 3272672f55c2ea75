#pragma once
// The service of the sudoku tests: pools that run each task on a thread of its own, and the
// notices, rule texts and cells the rule sends to the shell, kept.
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/BusIds.h"
#include "page/model/CellDataOneSet.h"
#include "testsupport/RecordingTivolk.h"

class SudokuTestBus : public RecordingTivolk {
public:
    struct Cell {
        std::wstring question, answer, templ;
    };

    explicit SudokuTestBus(int cpus = 4) : RecordingTivolk(cpus) {}

    // The rule view's answer to the solve query (MSG_SERVICE_STATE) when dispatched.
    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) override {
        if (id == MSG_SERVICE_STATE)
            return serviceState;
        return RecordingTivolk::Dispatch(id, wparam, lparam);
    }

    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (id == MSG_NOTICE_TEXT)
            notices.push_back(*reinterpret_cast<const std::wstring*>(wparam));
        if (id == MSG_LOAD_RULE_STR)
            ruleTexts.push_back(*reinterpret_cast<const std::string*>(wparam));
        if (id == MSG_SUBJECTS_READY) {
            auto* set = reinterpret_cast<CellDataOneSet*>(wparam);
            title = set->GetTitleData_OS()->GetTimu(0);
            titleAnswer = set->GetTitleData_OS()->GetDaan(0);
            showsQuestions = set->GetShowTimu_OS();
            for (int i = 0; i < set->GetDataSize_OS(); ++i) {
                CellBaseData* cell = set->GetCell_OS(i);
                cells.push_back({cell->GetTimu(0), cell->GetDaan(0), cell->GetCellTmpltName()});
            }
            ++blocks;
        }
        return 0;
    }

    std::vector<std::wstring> notices;
    int serviceState = 0;
    std::vector<std::string> ruleTexts;
    std::vector<Cell> cells;
    std::wstring title, titleAnswer;
    int showsQuestions = -1;
    int blocks = 0;

private:
    std::mutex mutex_;
};
