#include "foundation/records/RHData.h"

#include <climits>
#include <cstdlib>

#include "foundation/bindings/Msg.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/NodeWrite.h"
#include "foundation/tree/serialize_utf8.h"

namespace {

// Diagnostics of the head name this source ("iCore.cpp", as logs and tests compare them); its
// checks are this code's own and carry __LINE__. Every condition names what this code names.
constexpr const char* kSource = "iCore.cpp";

}  // namespace

RHData::RHData(const RHData& other) {
    *this = other;
}

RHData& RHData::operator=(const RHData& other) {
    if (this == &other)
        return *this;
    std::lock_guard<std::recursive_mutex> lock(other.m_cs);
    V = other.V;
    RULE_NAME = other.RULE_NAME;
    TT = other.TT;
    wanted.store(other.wanted.load());
    produced.store(other.produced.load());
    limit.store(other.limit.load());
    stopped.store(other.stopped.load());
    finished.store(other.finished.load());
    RULE_ID = other.RULE_ID;
    COREMD6 = other.COREMD6;
    return *this;
}

bool RHData::Load(serialize_utf8* node, long id) {
    if (!node || node->get_name() != "RH")
        return false;
    // "TA" comes from texts of the network: the limit is twice it and must stay an int.
    const int ta = node->get_attr_int("TA");
    if (ta < 0 || ta > INT_MAX / 2) {
        SendDiagnostic(kSource, "RHData::Load", __LINE__, "ta >= 0 && ta <= INT_MAX / 2");
        return false;
    }
    // A head that could not be written back whole is corrupt.
    const std::string coreKey = node->get_attr("COREMD6");
    if (!serialize_utf8::is_writable(coreKey)) {
        SendDiagnostic(kSource, "RHData::Load", __LINE__, "serialize_utf8::is_writable(COREMD6)");
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_cs);
        wanted.store(ta);
        limit.store(2 * ta);
    }
    RULE_ID = std::strtol(node->get_attr("RULE_ID").c_str(), nullptr, 10);
    RULE_NAME = node->get_attr_w("RULE_NAME");
    if (serialize_utf8* tt = node->find_child("TT"))
        TT.Load(tt);
    COREMD6 = coreKey;
    V = node->get_attr("V") != "N";
    if (RULE_ID == 0)
        return false;
    return id == 0 || id == RULE_ID;
}

void RHData::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    // The one value of raw bytes is checked before anything is written.
    CheckNodeWrite(serialize_utf8::is_writable(COREMD6));
    CheckNodeWrite(node->set_name("RH"));
    CheckNodeWrite(node->set_attr_int("TA", wanted.load()));
    CheckNodeWrite(node->set_attr("RULE_ID", std::to_string(RULE_ID)));
    CheckNodeWrite(node->set_attr_w("RULE_NAME", RULE_NAME));
    CheckNodeWrite(node->set_attr("COREMD6", COREMD6));
    if (V)
        node->remove_attr("V");
    else
        CheckNodeWrite(node->set_attr("V", "N"));
    node->remove_children("TT");
    TT.Generate(node->add_child("TT"));
}

std::string RHData::GetTTKey() const {
    if (COREMD6.size() != 32)
        return std::string();
    iTivolkProxy* service = GetTivolkPtr();
    if (!service)
        return std::string();
    serialize_utf8 node("TTkey");
    if (!node.set_attr("CoreMD6", COREMD6) || !node.set_attr_w("TT", TT.GetText()))
        return std::string();
    const std::string text = node.generate(false);
    char digest[33] = {};
    service->CheckDigest(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    digest[32] = '\0';
    return std::string(digest);
}
