#pragma once
// A bus handler that keeps every diagnostic text sent to it.
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/BusPayload.h"
#include "interfaces/iMsg.h"

class DiagnosticRecorder final : public iMsg {
public:
    intptr_t Run(unsigned int, uintptr_t wparam, intptr_t, int&) override {
        texts.emplace_back(BusWParam<MSG_DIAGNOSTIC_TEXT>(wparam));
        return 0;
    }
    void Reset() override {}
    std::vector<std::string> texts;
};
