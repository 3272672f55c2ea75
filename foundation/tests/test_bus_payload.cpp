#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/bindings/Msg.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/dirs/ProgramDir.h"
#include "interfaces/BusSend.h"
#include "testsupport/FakeTivolk.h"

namespace {

// A payload that notes its own end.
struct Tracked {
    explicit Tracked(int tag) : tag(tag) {}
    ~Tracked() { freed.push_back(tag); }
    int tag;
    static std::vector<int> freed;
};
std::vector<int> Tracked::freed;

// Ids of this test, one per shape of payload.
constexpr unsigned int kNothing = 0x8F001;
constexpr unsigned int kText = 0x8F002;
constexpr unsigned int kBodyAndType = 0x8F003;
constexpr unsigned int kOnlyLParam = 0x8F004;
constexpr unsigned int kAnswerId = 0x8F005;
constexpr unsigned int kTwoRecords = 0x8F006;

}  // namespace

template <>
struct BusPayload<kNothing> : BusArgs<> {};
template <>
struct BusPayload<kText> : BusArgs<const std::wstring*> {};
template <>
struct BusPayload<kBodyAndType> : BusArgs<const std::string*, int> {};
template <>
struct BusPayload<kOnlyLParam> : BusArgs<void, Tracked*> {};
template <>
struct BusPayload<kAnswerId> : BusArgs<unsigned int> {};
template <>
struct BusPayload<kTwoRecords> : BusArgs<const Tracked*, Tracked*> {};

namespace {

class Receiver {
public:
    static constexpr const char* kMsgClassName = "Receiver";

    Receiver() {
        msg_.Subscribe<kNothing, &Receiver::OnNothing>(this);
        msg_.Subscribe<kText, &Receiver::OnText>(this);
        msg_.Subscribe<kBodyAndType, &Receiver::OnBodyAndType>(this);
        msg_.Subscribe<kOnlyLParam, &Receiver::OnOnlyLParam>(this);
        msg_.Subscribe<kAnswerId, &Receiver::OnAnswerId>(this);
        msg_.Subscribe<kTwoRecords, &Receiver::OnTwoRecords>(this);
    }

    intptr_t OnNothing() { return ++nothing; }
    intptr_t OnText(const std::wstring* text) {
        texts.push_back(text ? *text : L"(null)");
        return 7;
    }
    intptr_t OnBodyAndType(const std::string* body, int type) {
        bodies.push_back(body ? *body : "(null)");
        types.push_back(type);
        return 1;
    }
    intptr_t OnOnlyLParam(Tracked* record) const { return record ? record->tag : -1; }
    intptr_t OnAnswerId(unsigned int id) {
        answerIds.push_back(id);
        return 0;
    }
    intptr_t OnTwoRecords(const Tracked* first, Tracked* second) {
        read.push_back(first->tag);
        read.push_back(second->tag);
        return 0;
    }

    int nothing = 0;
    std::vector<std::wstring> texts;
    std::vector<std::string> bodies;
    std::vector<int> types;
    std::vector<unsigned int> answerIds;
    std::vector<int> read;

private:
    Msg<Receiver> msg_;
};

// A bus that keeps owned posts until told to deliver them (running the handlers first, as
// the host does) or to drop them undelivered.
class HeldPostBus final : public FakeTivolk {
public:
    ~HeldPostBus() { Drop(); }
    int PostOwned(unsigned int id, uintptr_t wparam, intptr_t lparam,
                  PayloadDeleter deleter) override {
        held_.push_back({id, wparam, lparam, deleter});
        return 1;
    }
    int PostDelayedOwned(unsigned int id, uintptr_t wparam, intptr_t lparam, unsigned int,
                         PayloadDeleter deleter) override {
        return PostOwned(id, wparam, lparam, deleter);
    }
    void DeliverAll() {
        for (const Held& post : Take()) {
            Dispatch(post.id, post.wparam, post.lparam);
            post.deleter(post.wparam, post.lparam);
        }
    }
    void Drop() {
        for (const Held& post : Take())
            post.deleter(post.wparam, post.lparam);
    }
    size_t HeldCount() const { return held_.size(); }

private:
    struct Held {
        unsigned int id;
        uintptr_t wparam;
        intptr_t lparam;
        PayloadDeleter deleter;
    };
    std::vector<Held> Take() {
        std::vector<Held> posts;
        posts.swap(held_);
        return posts;
    }
    std::vector<Held> held_;
};

class BusPayloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tracked::freed.clear();
        SetTivolkPtr(&bus);
    }
    void TearDown() override { SetTivolkPtr(nullptr); }

    HeldPostBus bus;
};

// Each shape of payload reaches its typed handler as it was given: pointers unchanged,
// numbers with their sign and full width, the handler's result returned.
TEST_F(BusPayloadTest, ATypedHandlerReceivesItsPayload) {
    Receiver receiver;
    const std::wstring text = L"\u8BF7\u68C0\u67E5";
    const std::string body = "<HEAD/>";
    Tracked record(42);

    EXPECT_EQ(BusDispatch<kNothing>(&bus), 1);
    EXPECT_EQ(BusDispatch<kText>(&bus, &text), 7);
    EXPECT_EQ(BusDispatch<kText>(&bus, nullptr), 7);
    EXPECT_EQ(BusDispatch<kBodyAndType>(&bus, &body, -1266), 1);
    EXPECT_EQ(BusDispatch<kOnlyLParam>(&bus, &record), 42);
    EXPECT_EQ(BusDispatch<kAnswerId>(&bus, 0xFFFFFFFFu), 0);
    EXPECT_EQ(BusDispatch<kAnswerId>(&bus, 0x8802Cu), 0);

    EXPECT_EQ(receiver.nothing, 1);
    EXPECT_EQ(receiver.texts, (std::vector<std::wstring>{text, L"(null)"}));
    EXPECT_EQ(receiver.bodies, std::vector<std::string>{body});
    EXPECT_EQ(receiver.types, std::vector<int>{-1266});
    EXPECT_EQ(receiver.answerIds, (std::vector<unsigned int>{0xFFFFFFFFu, 0x8802Cu}));

    // The words on the bus are the bus's own: a raw sender reaches the typed handler alike,
    // and the typed readers give back what the typed senders put in.
    EXPECT_EQ(bus.Dispatch(kBodyAndType, reinterpret_cast<uintptr_t>(&body), 3), 1);
    EXPECT_EQ(receiver.types.back(), 3);
    const BusWordPair words = BusWords<kBodyAndType>({&body, -2});
    EXPECT_EQ(BusWParam<kBodyAndType>(words.wparam), &body);
    EXPECT_EQ(BusLParam<kBodyAndType>(words.lparam), -2);

    // A send goes through the host with the same words; without a bus nothing is sent.
    EXPECT_EQ(BusSend<kText>(&bus, &text), 0);
    EXPECT_EQ(bus.SentViaHost(), std::vector<unsigned int>{kText});
    EXPECT_EQ(BusDispatch<kText>(nullptr, &text), 0);
    EXPECT_EQ(receiver.texts.size(), 2u);
}

// A post owns its pointer parts: delivered, the handler reads them before they are freed;
// never delivered (dropped, refused by the library, or no bus at all), they are freed all the
// same, each exactly once.
TEST_F(BusPayloadTest, APostOwnsItsPayloadWhetherOrNotItIsDelivered) {
    Receiver receiver;
    ASSERT_EQ(
        BusPost<kTwoRecords>(&bus, std::make_unique<Tracked>(1), std::make_unique<Tracked>(2)), 1);
    EXPECT_TRUE(Tracked::freed.empty());
    bus.DeliverAll();
    EXPECT_EQ(receiver.read, (std::vector<int>{1, 2}));
    EXPECT_EQ(Tracked::freed, (std::vector<int>{1, 2}));

    Tracked::freed.clear();
    ASSERT_EQ(BusPostDelayed<kOnlyLParam>(&bus, 800, std::make_unique<Tracked>(3)), 1);
    ASSERT_EQ(
        BusPost<kTwoRecords>(&bus, std::make_unique<Tracked>(4), std::make_unique<Tracked>(5)), 1);
    ASSERT_EQ(bus.HeldCount(), 2u);
    bus.Drop();
    EXPECT_EQ(receiver.read.size(), 2u);  // nothing more ran
    EXPECT_EQ(Tracked::freed, (std::vector<int>{3, 4, 5}));

    Tracked::freed.clear();
    EXPECT_EQ(BusPost<kOnlyLParam>(nullptr, std::make_unique<Tracked>(6)), 0);
    EXPECT_EQ(Tracked::freed, std::vector<int>{6});
}

// The service library as the modules load it, with no host: the post is refused and its
// payload freed at once.
TEST(BusPayloadLibrary, APostTheLibraryRefusesIsFreed) {
    SetProgramDir(VARNEL_BIN_DIR);
    SetTivolkPtr(nullptr);
    ReleaseTivolkPtr();
    ASSERT_NE(GetTivolkPtr(), nullptr);
    Tracked::freed.clear();
    EXPECT_EQ(BusPost<kOnlyLParam>(GetTivolkPtr(), std::make_unique<Tracked>(7)), 0);
    EXPECT_EQ(BusPost<kTwoRecords>(GetTivolkPtr(), std::make_unique<Tracked>(8),
                                   std::make_unique<Tracked>(9)),
              0);
    EXPECT_EQ(Tracked::freed, (std::vector<int>{7, 8, 9}));
    ReleaseTivolkPtr();
    SetProgramDir("");
}

}  // namespace
