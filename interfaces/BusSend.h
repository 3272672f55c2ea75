#pragma once
// Typed sends and posts of bus messages: the parts that the id declares (BusPayload<Id>)
// go in, the bus's words go out, through the same operations of iTivolkProxy. Without a bus
// (null) nothing is sent and the result is 0.
//
//   BusDispatch<Id>(bus, parts...)   Dispatch: the handlers run at once on this thread
//   BusSend<Id>(bus, parts...)       SendViaHost: they run on the host thread while this waits
//   BusPost<Id>(bus, parts...)       PostViaHost: returns at once
//   BusPostDelayed<Id>(bus, ms, parts...)   PostDelayed: delivered once the delay has passed
//
// A dispatch or send borrows its pointer parts. A post owns them: each is handed over as a
// std::unique_ptr, and the message frees it once its handlers have run, or when the post is
// refused, dropped or never delivered (PostOwned, PostDelayedOwned). Without a bus it is
// freed at once.
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "interfaces/BusPayload.h"
#include "interfaces/iTivolkProxy.h"

namespace bus_detail {

// What a post takes for one part: a pointer as the owner of its object, a number as itself.
template <class T>
struct Owned {
    using type = T;
    static T Release(T part) { return part; }
};
template <class T>
struct Owned<T*> {
    using type = std::unique_ptr<std::remove_const_t<T>>;
    static T* Release(type& part) { return part.release(); }
};

template <class T>
constexpr bool kPointer = std::is_pointer_v<T>;
// A NUL-terminated text: freed by delete[], so it is never posted.
template <class T>
constexpr bool kText = std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>;

// Frees the pointer parts of a posted message of the id (its PayloadDeleter).
template <unsigned int Id>
void FreeParts(uintptr_t wparam, intptr_t lparam) {
    if constexpr (kPointer<BusWParamType<Id>>)
        delete BusWParam<Id>(wparam);
    if constexpr (kPointer<BusLParamType<Id>>)
        delete BusLParam<Id>(lparam);
}

template <unsigned int Id, class Params = BusHandlerParams<Id>>
struct Call;

template <unsigned int Id, class... P>
struct Call<Id, std::tuple<P...>> {
    static constexpr bool kOwns = (kPointer<P> || ...);
    static constexpr bool kPostable = !(kText<P> || ...);

    static int Dispatch(iTivolkProxy* bus, P... parts) {
        if (!bus)
            return 0;
        const BusWordPair words = BusWords<Id>(std::tuple<P...>(parts...));
        return bus->Dispatch(Id, words.wparam, words.lparam);
    }
    static int Send(iTivolkProxy* bus, P... parts) {
        if (!bus)
            return 0;
        const BusWordPair words = BusWords<Id>(std::tuple<P...>(parts...));
        return bus->SendViaHost(Id, words.wparam, words.lparam);
    }
    static int Post(iTivolkProxy* bus, typename Owned<P>::type... parts) {
        static_assert(kPostable, "a text pointer is sent or dispatched, never posted");
        if (!bus)
            return 0;  // the parts are freed on return
        const BusWordPair words = BusWords<Id>(std::tuple<P...>(Owned<P>::Release(parts)...));
        if constexpr (kOwns)
            return bus->PostOwned(Id, words.wparam, words.lparam, &FreeParts<Id>);
        else
            return bus->PostViaHost(Id, words.wparam, words.lparam);
    }
    static int PostDelayed(iTivolkProxy* bus, unsigned int delayMs,
                           typename Owned<P>::type... parts) {
        static_assert(kPostable, "a text pointer is sent or dispatched, never posted");
        if (!bus)
            return 0;
        const BusWordPair words = BusWords<Id>(std::tuple<P...>(Owned<P>::Release(parts)...));
        if constexpr (kOwns)
            return bus->PostDelayedOwned(Id, words.wparam, words.lparam, delayMs, &FreeParts<Id>);
        else
            return bus->PostDelayed(Id, words.wparam, words.lparam, delayMs);
    }
};

}  // namespace bus_detail

template <unsigned int Id, class... A>
int BusDispatch(iTivolkProxy* bus, A&&... parts) {
    return bus_detail::Call<Id>::Dispatch(bus, std::forward<A>(parts)...);
}

template <unsigned int Id, class... A>
int BusSend(iTivolkProxy* bus, A&&... parts) {
    return bus_detail::Call<Id>::Send(bus, std::forward<A>(parts)...);
}

template <unsigned int Id, class... A>
int BusPost(iTivolkProxy* bus, A&&... parts) {
    return bus_detail::Call<Id>::Post(bus, std::forward<A>(parts)...);
}

template <unsigned int Id, class... A>
int BusPostDelayed(iTivolkProxy* bus, unsigned int delayMs, A&&... parts) {
    return bus_detail::Call<Id>::PostDelayed(bus, delayMs, std::forward<A>(parts)...);
}
