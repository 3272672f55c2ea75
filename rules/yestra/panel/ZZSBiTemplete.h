#pragma once
// ZZSBiTemplete: the cell template the comparison rule offers to the page under the name
// "ZZSBiTemplete". It draws a cell as the integer rule's one-line template does: "[n] " when
// the block shows indices, then the shown text cut against the other side, the differing part
// bold in the answer colour. The rule's own engine names the integer rule's plain template
// "ZZSTemplete" in its cells; this one draws the cells that name it. User-interface thread only.
#include "rulecommon/ostrel/ZZSTempletes.h"

class ZZSBiTemplete final : public ZZSTemplete {
public:
    ZZSBiTemplete() { m_TempleteName = L"ZZSBiTemplete"; }
};
