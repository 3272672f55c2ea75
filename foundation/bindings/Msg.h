#pragma once
// Message binding: a class that wants bus messages owns one Msg<T> (T is the class), a table
// from message id to one of T's member handlers, subscribed on the event bus of this module's
// service instance. The bus calls Run; Run calls the handler on the first subscriber.
//
// Handlers are subscribed typed: Subscribe<MSG_X, &T::f_MSG_X>(this) takes a handler whose
// parameters are the payload declared for the id (BusPayload<Id>), and the binding
// turns the bus's words into them (interfaces/BusPayload.h). A handler of the bus's own
// values, intptr_t (uintptr_t wparam, intptr_t lparam, int& handled), is subscribed with
// Subscribe(cPtr, id, fPtr); only the rule interface's OnMessage is one.
//
// Failed internal conditions become diagnostics: "[file::function:line]-[condition]" sent
// synchronously on MSG_DIAGNOSTIC_TEXT; execution goes on.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/BusIds.h"
#include "interfaces/BusPayload.h"
#include "interfaces/iMsg.h"

// printf-style formatting through a buffer of kStrFormatBuffer bytes: the result holds at
// most kStrFormatBuffer - 1 bytes; a longer text is cut there.
constexpr size_t kStrFormatBuffer = 40960;
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats "[file::function:line]-[condition]" and dispatches it on MSG_DIAGNOSTIC_TEXT with
// wparam the address of the NUL-terminated text and lparam 0. Nothing without a bus.
void SendDiagnostic(const char* file, const char* function, int line, const char* condition);

// The class name that the diagnostics of Msg<T> show ("Msg<class Name>::Run"): T's
// `static constexpr const char* kMsgClassName`, or a specialisation of this trait.
template <class T>
struct MsgClassName {
    static constexpr const char* value = T::kMsgClassName;
};

// What Msg<T> shares with every variant: the handler map, Run, Reset and UnsubscribeAll.
template <class T>
class MsgBase : public iMsg {
public:
    using Handler = intptr_t (T::*)(uintptr_t wparam, intptr_t lparam, int& handled);
    // A typed handler's call: the words turned into its parameters.
    using TypedCall = intptr_t (*)(T& owner, uintptr_t wparam, intptr_t lparam);

    MsgBase(const MsgBase&) = delete;
    MsgBase& operator=(const MsgBase&) = delete;

    intptr_t Run(unsigned int id, uintptr_t wparam, intptr_t lparam, int& handled) override {
        T* owner = nullptr;
        Route route;
        bool found = false;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            auto it = handlers_.find(id);
            if (it != handlers_.end()) {
                found = true;
                owner = classPtr_;
                route = it->second;
            }
        }
        // The lock is not held here: a handler may subscribe, unsubscribe or dispatch.
        if (!found)
            Report("Run", kLineRun, "0");
        if (!owner)
            return -1;
        if (route.typed)
            return route.typed(*owner, wparam, lparam);
        if (route.member)
            return (owner->*route.member)(wparam, lparam, handled);
        return -1;
    }

    void Reset() override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        handlers_.clear();
        classPtr_ = nullptr;
    }

    // Ends every subscription; without a bus the map is only emptied. The bus is asked
    // without the lock: its Unsubscribe waits for calls of this binding that run on other
    // threads, and those take the lock for their lookup.
    void UnsubscribeAll() {
        std::vector<unsigned int> ids;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            for (const auto& entry : handlers_)
                ids.push_back(entry.first);
        }
        if (ids.empty())
            return;
        if (iTivolkProxy* bus = GetTivolkPtr()) {
            for (unsigned int id : ids)
                bus->Unsubscribe(id, this);
        }
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (unsigned int id : ids)
            handlers_.erase(id);
    }

protected:
    // The line numbers that the diagnostics of the binding carry.
    static constexpr int kLineNullOwner = 40;
    static constexpr int kLineNullHandler = 41;
    static constexpr int kLineOtherOwner = 48;
    static constexpr int kLineRun = 119;

    MsgBase() = default;
    // The most derived binding unsubscribes in its own destructor, before this one begins:
    // a bus may still be calling Run on another thread until Unsubscribe has returned.
    ~MsgBase() {
        UnsubscribeAll();
        Reset();
    }

    static void Report(const char* method, int line, const char* condition) {
        const std::string function = StrFormat("Msg<class %s>::%s", MsgClassName<T>::value, method);
        // The source name the binding's diagnostics have always carried.
        SendDiagnostic("foundation/MsgCenter/Msg", function.c_str(), line, condition);
    }

    // The handler of one id: a typed call, or else a member handler of the bus's values.
    struct Route {
        TypedCall typed = nullptr;
        Handler member = nullptr;
    };

    template <unsigned int Id, auto F>
    static intptr_t CallTyped(T& owner, uintptr_t wparam, intptr_t lparam) {
        return BusInvoke<Id, F>(owner, wparam, lparam);
    }

    void SubscribeHandler(T* cPtr, unsigned int id, Handler fPtr) {
        Route route;
        route.member = fPtr;
        SubscribeRoute(cPtr, id, route);
    }

    template <unsigned int Id, auto F>
    void SubscribeTyped(T* cPtr) {
        static_assert(IsBusHandler<Id, T, F>(),
                      "a typed bus handler returns intptr_t and takes the id's payload parts");
        Route route;
        route.typed = &CallTyped<Id, F>;
        SubscribeRoute(cPtr, Id, route);
    }

private:
    // Records the subscriber (the first one stays) and subscribes the id on the bus once;
    // the first handler registered for an id stays.
    void SubscribeRoute(T* cPtr, unsigned int id, Route route) {
        // Taken before the lock: a failed load shows a message box.
        iTivolkProxy* bus = GetTivolkPtr();
        bool otherOwner = false;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            if (!classPtr_) {
                classPtr_ = cPtr;
            } else if (classPtr_ != cPtr) {
                otherOwner = true;
            }
            if (handlers_.find(id) == handlers_.end()) {
                if (bus && bus->Subscribe(id, this))
                    handlers_.emplace(id, route);
            }
        }
        if (otherOwner)
            Report("Subscribe", kLineOtherOwner, "m_ClassPtr == cPtr");
    }

    std::recursive_mutex mutex_;  // re-entered when a bus calls back on the same thread
    std::map<unsigned int, Route> handlers_;
    T* classPtr_ = nullptr;  // m_ClassPtr: the object on which handlers run
};

template <class T>
class Msg final : public MsgBase<T> {
public:
    using typename MsgBase<T>::Handler;

    Msg() = default;
    ~Msg() { this->UnsubscribeAll(); }

    // Registers the id for the typed handler F of cPtr.
    template <unsigned int Id, auto F>
    void Subscribe(T* cPtr) {
        if (!cPtr)
            this->Report("Subscribe", this->kLineNullOwner, "cPtr");
        this->template SubscribeTyped<Id, F>(cPtr);
    }

    // Registers one id for a member handler of the bus's values.
    void Subscribe(T* cPtr, unsigned int id, Handler fPtr) {
        if (!cPtr)
            this->Report("Subscribe", this->kLineNullOwner, "cPtr");
        if (!fPtr)
            this->Report("Subscribe", this->kLineNullHandler, "fPtr");
        this->SubscribeHandler(cPtr, id, fPtr);
    }
};
