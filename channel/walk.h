// Walks over a channel subtree for the channel library's own files: every node in pre-order,
// or every leaf (the root's brothers are never visited).
#pragma once

#include "channel/channel.h"

template <typename Fn>
void ChEachNode(Channel* root, Fn fn) {
    if (!root) return;
    fn(root);
    for (Channel* c = root->child; c; c = c->brother)
        ChEachNode(c, fn);
}

template <typename Fn>
void ChEachLeaf(Channel* root, Fn fn) {
    if (!root) return;
    if (!root->child) {
        fn(root);
        return;
    }
    for (Channel* c = root->child; c; c = c->brother)
        ChEachLeaf(c, fn);
}
