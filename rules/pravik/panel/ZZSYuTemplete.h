#pragma once
// ZZSYuTemplete: the cell template the remainder rule offers to the page under the name
// "ZZSYuTemplete". It draws a cell as the integer rule's one-line template does: "[n] " when
// the block shows indices, then the shown text cut against the other side, the differing part
// bold in the answer colour. The rule's own engine names the integer templates in its cells;
// this one draws the cells that name it. User-interface thread only.
#include "rulecommon/ostrel/ZZSTempletes.h"

class ZZSYuTemplete final : public ZZSTemplete {
public:
    ZZSYuTemplete() { m_TempleteName = L"ZZSYuTemplete"; }
};
