#pragma once
// What each bus message carries. The bus itself moves two pointer-sized words (uintptr_t
// wparam, intptr_t lparam); every id of interfaces/BusIds.h has the types of those two words
// declared once:
//
//   template <> struct BusPayload<MSG_NOTICE_TEXT> : BusArgs<const std::wstring*> {};
//
// An id whose parts are plain (numbers, NUL-terminated texts, standard strings) has it at the
// end of this header; an id that carries a type of a module has it beside that type, in the
// header of the module that owns the type, so that a contract never names a type of a higher
// layer. A site that sends or subscribes the id includes that header, or does not compile.
//
// A part is a pointer, an integral or enumeration type no wider than a word, or void (the
// word is not used and travels as 0). The typed operations of interfaces/BusSend.h and the
// typed subscriptions of Msg<T> (foundation/bindings/Msg.h) convert between the parts and
// the words; they hold the only casts between them. A handler subscribed typed takes the
// parts that are not void, in order, and returns intptr_t:
//
//   intptr_t f_MSG_NOTICE_TEXT(const std::wstring* text);
//
// A pointer part is borrowed by the handlers: the sender of a send or dispatch keeps it alive
// until the call returns, and a post owns it (BusPost frees it once the message ends).
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>

#include "interfaces/BusIds.h"

// Declared once for each id (see above); an id whose declaration is not in sight has no typed
// operations.
template <unsigned int Id>
struct BusPayload;

// The types of wparam and lparam of one id.
template <class W = void, class L = void>
struct BusArgs {
    using WParam = W;
    using LParam = L;
};

namespace bus_detail {

template <class T>
constexpr bool kWordPart = std::is_void_v<T> || std::is_pointer_v<T> ||
                           ((std::is_integral_v<T> || std::is_enum_v<T>)&&sizeof(T) <=
                            sizeof(uintptr_t));

template <class Word, class T>
Word ToWord(T part) {
    static_assert(kWordPart<T>, "a bus payload part is a pointer or a number of a word at most");
    if constexpr (std::is_pointer_v<T>)
        return static_cast<Word>(reinterpret_cast<uintptr_t>(part));
    else
        return static_cast<Word>(part);
}

template <class T, class Word>
T FromWord(Word word) {
    static_assert(kWordPart<T>, "a bus payload part is a pointer or a number of a word at most");
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(static_cast<uintptr_t>(word));
    else
        return static_cast<T>(word);
}

// The handler parameters of a payload: its parts that are not void.
template <class W, class L>
struct Params {
    using type = std::tuple<W, L>;
};
template <class W>
struct Params<W, void> {
    using type = std::tuple<W>;
};
template <class L>
struct Params<void, L> {
    using type = std::tuple<L>;
};
template <>
struct Params<void, void> {
    using type = std::tuple<>;
};

// A member handler: intptr_t (C::*)(parameters...), const or not.
template <class F>
struct Member {
    static constexpr bool kHandler = false;
};
template <class C, class... P>
struct Member<intptr_t (C::*)(P...)> {
    static constexpr bool kHandler = true;
    using Class = C;
    using Params = std::tuple<P...>;
};
template <class C, class... P>
struct Member<intptr_t (C::*)(P...) const> : Member<intptr_t (C::*)(P...)> {};

}  // namespace bus_detail

template <unsigned int Id>
using BusWParamType = typename BusPayload<Id>::WParam;
template <unsigned int Id>
using BusLParamType = typename BusPayload<Id>::LParam;
// The parameters of a typed handler of the id, as a tuple.
template <unsigned int Id>
using BusHandlerParams = typename bus_detail::Params<BusWParamType<Id>, BusLParamType<Id>>::type;

// The two words of a message of the id made of its parts (the handler parameters).
struct BusWordPair {
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};
template <unsigned int Id>
BusWordPair BusWords(const BusHandlerParams<Id>& parts) {
    using W = BusWParamType<Id>;
    using L = BusLParamType<Id>;
    BusWordPair words;
    if constexpr (!std::is_void_v<W>)
        words.wparam = bus_detail::ToWord<uintptr_t>(std::get<0>(parts));
    if constexpr (!std::is_void_v<L>)
        words.lparam = bus_detail::ToWord<intptr_t>(std::get < std::is_void_v<W> ? 0 : 1 > (parts));
    return words;
}

// The parts of a message of the id from its words (a raw bus handler, a test double).
template <unsigned int Id>
BusWParamType<Id> BusWParam(uintptr_t wparam) {
    static_assert(!std::is_void_v<BusWParamType<Id>>, "the id carries nothing in wparam");
    return bus_detail::FromWord<BusWParamType<Id>>(wparam);
}
template <unsigned int Id>
BusLParamType<Id> BusLParam(intptr_t lparam) {
    static_assert(!std::is_void_v<BusLParamType<Id>>, "the id carries nothing in lparam");
    return bus_detail::FromWord<BusLParamType<Id>>(lparam);
}

// True when F is a typed handler of the id that an object of class T can run: its parameters
// are exactly the id's parts.
template <unsigned int Id, class T, auto F>
constexpr bool IsBusHandler() {
    using M = bus_detail::Member<decltype(F)>;
    if constexpr (!M::kHandler)
        return false;
    else
        return std::is_base_of_v<typename M::Class, T> &&
               std::is_same_v<typename M::Params, BusHandlerParams<Id>>;
}

// Runs the typed handler F of the id on the object with the message's words.
template <unsigned int Id, auto F, class T>
intptr_t BusInvoke(T& object, uintptr_t wparam, intptr_t lparam) {
    static_assert(IsBusHandler<Id, T, F>(),
                  "a typed bus handler returns intptr_t and takes the id's payload parts");
    using W = BusWParamType<Id>;
    using L = BusLParamType<Id>;
    if constexpr (std::is_void_v<W> && std::is_void_v<L>)
        return (object.*F)();
    else if constexpr (std::is_void_v<L>)
        return (object.*F)(BusWParam<Id>(wparam));
    else if constexpr (std::is_void_v<W>)
        return (object.*F)(BusLParam<Id>(lparam));
    else
        return (object.*F)(BusWParam<Id>(wparam), BusLParam<Id>(lparam));
}

// The payloads of the ids whose parts are plain.
// clang-format off
// Ticks, diagnostics and notices
template <> struct BusPayload<MSG_IDLE> : BusArgs<> {};
template <> struct BusPayload<MSG_SEND_TEXT> : BusArgs<const char*> {};
template <> struct BusPayload<MSG_DIAGNOSTIC_TEXT> : BusArgs<const char*> {};
template <> struct BusPayload<MSG_NOTICE_TEXT> : BusArgs<const std::wstring*> {};

// The main frame and the service client
template <> struct BusPayload<MSG_SERVICE_REQUEST> : BusArgs<const std::string*, int> {};
template <> struct BusPayload<MSG_SERVICE_READY> : BusArgs<> {};
template <> struct BusPayload<MSG_SERVICE_REJECTED> : BusArgs<const std::wstring*> {};
template <> struct BusPayload<MSG_CLOSE_FRAME> : BusArgs<> {};
template <> struct BusPayload<MSG_OPEN_URL> : BusArgs<const std::wstring*> {};
template <> struct BusPayload<MSG_FRAME_SERVICE_STATE> : BusArgs<> {};
template <> struct BusPayload<MSG_GENERATION_DONE> : BusArgs<> {};

// Events of the rule tree
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_SAVE_TREE> : BusArgs<const std::string*> {};
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_GET_FOLDER_ICON> : BusArgs<int*, int> {};
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_EVENT_16> : BusArgs<> {};
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_EVENT_17> : BusArgs<> {};
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_EVENT_18> : BusArgs<> {};
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_EVENT_19> : BusArgs<> {};
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_TEXTBOOK> : BusArgs<> {};
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_EVENT_1C> : BusArgs<> {};

// The rule view, the rule head and the problem-set view
template <> struct BusPayload<MSG_RULE_GENERATE> : BusArgs<> {};
template <> struct BusPayload<MSG_SERVICE_STATE> : BusArgs<> {};
template <> struct BusPayload<MSG_LOAD_RULE_STR> : BusArgs<const std::string*> {};
template <> struct BusPayload<MSG_SAVE_PAGE_SETTINGS> : BusArgs<> {};
template <> struct BusPayload<MSG_PAGE_UPDATED> : BusArgs<> {};
template <> struct BusPayload<MSG_PAGE_UPDATED_2> : BusArgs<> {};

// Combiners and unit settings
template <> struct BusPayload<MSG_PICK_RULE_INSTANCE> : BusArgs<unsigned int> {};
template <> struct BusPayload<MSG_UNIT_SET_SAVED> : BusArgs<> {};
template <> struct BusPayload<MSG_GRP_ADD_INSTANCE> : BusArgs<const char*> {};
template <> struct BusPayload<MSG_PG_ADD_INSTANCE> : BusArgs<const char*> {};
template <> struct BusPayload<MSG_PAGE_REFRESH_RESULT_PAGE> : BusArgs<> {};

// Local settings of the shell
template <> struct BusPayload<MSG_LOCAL_READ_STR> : BusArgs<const char*, std::string*> {};
template <> struct BusPayload<MSG_LOCAL_READ_WSTR> : BusArgs<const char*, std::wstring*> {};
template <> struct BusPayload<MSG_LOCAL_READ_INT> : BusArgs<const char*, int*> {};
template <> struct BusPayload<MSG_LOCAL_READ_BOOL> : BusArgs<const char*, bool*> {};
template <> struct BusPayload<MSG_LOCAL_WRITE_STR> : BusArgs<const char*, const std::string*> {};
template <> struct BusPayload<MSG_LOCAL_WRITE_WSTR>
    : BusArgs<const char*, const std::wstring*> {};
template <> struct BusPayload<MSG_LOCAL_WRITE_INT> : BusArgs<const char*, const int*> {};
template <> struct BusPayload<MSG_LOCAL_WRITE_BOOL>
    : BusArgs<const char*, const unsigned char*> {};
template <> struct BusPayload<MSG_LOCAL_SAVE> : BusArgs<> {};
// clang-format on
