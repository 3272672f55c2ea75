#pragma once
// A recording stand-in for the shell's local data service: answers the settings requests on
// the bus (read and write of texts, ints and bools by key path) from an in-memory tree, as the
// shell does, and records every request (id and key path) in order. Subscribe it on a bus
// (FakeTivolk) that the module under test reaches.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/BusPayload.h"
#include "interfaces/iMsg.h"
#include "interfaces/iTivolkProxy.h"

class FakeLocalData final : public iMsg {
public:
    void SubscribeOn(iTivolkProxy& bus) {
        for (unsigned id : {MSG_LOCAL_READ_WSTR, MSG_LOCAL_READ_INT, MSG_LOCAL_READ_BOOL,
                            MSG_LOCAL_WRITE_WSTR, MSG_LOCAL_WRITE_INT, MSG_LOCAL_WRITE_BOOL})
            bus.Subscribe(id, this);
    }

    intptr_t Run(unsigned int id, uintptr_t wparam, intptr_t lparam, int&) override {
        const std::string path = BusWParam<MSG_LOCAL_READ_WSTR>(wparam);  // each id's key path
        requests.emplace_back(id, path);
        switch (id) {
            case MSG_LOCAL_READ_WSTR:
                *BusLParam<MSG_LOCAL_READ_WSTR>(lparam) = Stored(path);
                break;
            case MSG_LOCAL_READ_INT:
                *BusLParam<MSG_LOCAL_READ_INT>(lparam) = Number(path);
                break;
            case MSG_LOCAL_READ_BOOL:
                *BusLParam<MSG_LOCAL_READ_BOOL>(lparam) = Number(path) > 0;
                break;
            case MSG_LOCAL_WRITE_WSTR:
                values[path] = *BusLParam<MSG_LOCAL_WRITE_WSTR>(lparam);
                ++saves;
                break;
            case MSG_LOCAL_WRITE_INT:
                values[path] = std::to_wstring(*BusLParam<MSG_LOCAL_WRITE_INT>(lparam));
                ++saves;
                break;
            case MSG_LOCAL_WRITE_BOOL:
                values[path] = *BusLParam<MSG_LOCAL_WRITE_BOOL>(lparam) ? L"1" : L"0";
                ++saves;
                break;
            default:
                break;
        }
        return 0;
    }
    void Reset() override {}

    std::map<std::string, std::wstring> values;  // the settings tree, by key path
    std::vector<std::pair<unsigned, std::string>> requests;
    int saves = 0;  // delayed saves the shell would have posted

private:
    std::wstring Stored(const std::string& path) const {
        auto it = values.find(path);
        return it == values.end() ? std::wstring() : it->second;
    }
    int Number(const std::string& path) const {
        return static_cast<int>(std::wcstol(Stored(path).c_str(), nullptr, 10));
    }
};
