#pragma once
// The walk of an operation tree that visits every operation after its subexpressions: the
// left subtree, the right subtree, then the node. An explicit stack keeps deep trees off the
// call stack. Nodes are named by pointer (null: no child) or by index (negative: no child).
#include <utility>
#include <vector>

namespace postorder {

template <class T>
bool IsNode(T* node) {
    return node != nullptr;
}

inline bool IsNode(int index) {
    return index >= 0;
}

}  // namespace postorder

// children(node) gives the pair (left child, right child); visit(node) is called once per node
// of the tree below root, children first.
template <class Node, class Children, class Visit>
void VisitPostOrder(Node root, Children children, Visit visit) {
    std::vector<std::pair<Node, bool>> stack{{root, false}};
    while (!stack.empty()) {
        auto [node, expanded] = stack.back();
        stack.pop_back();
        if (expanded) {
            visit(node);
            continue;
        }
        stack.push_back({node, true});
        const auto [left, right] = children(node);
        if (postorder::IsNode(right))
            stack.push_back({right, false});
        if (postorder::IsNode(left))
            stack.push_back({left, false});
    }
}
