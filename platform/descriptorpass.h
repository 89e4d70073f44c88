// A descriptor passed beside a message on a Unix socket (SCM_RIGHTS): the control buffer, aligned
// for its header, and the message header's fields for one descriptor.
#pragma once

#include <cstring>

#include <sys/socket.h>

struct DescriptorMessage {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    // Makes m carry fd; m must not outlive this object.
    void attach(msghdr& m, int fd) {
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
};
