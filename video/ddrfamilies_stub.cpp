// The openers of the recorder families whose controllers are not built yet. Each says on the
// console that the recorder cannot be driven and leaves it with the empty controller, so that
// selection, transport and shutdown find a controller that does nothing. A family's own file
// replaces its opener here.
#include "video/ddrcontrol.h"

#include <cstdio>

namespace {
void NotAvailable(const char* family, const char* port, DdrController** place) {
    std::printf("DDR        : no %s controller for %s\n", family, port ? port : "");
    *place = &DdrEmptyController;
}
} // namespace

void A65Init(const char* port, float, int, DdrController** place, int) {
    NotAvailable("text-line", port, place);
}
void A66Init(const char* port, float, int, DdrController** place, int) {
    NotAvailable("text-line", port, place);
}
void AccomInit(const char* port, float, int, DdrController** place) {
    NotAvailable("key-panel", port, place);
}
void WsdInit(const char* port, float, int, DdrController** place) {
    NotAvailable("login-service", port, place);
}
void QfInit(const char* port, float, int, DdrController** place) {
    NotAvailable("field", port, place);
}
void pvInit(const char* port, float, int, DdrController** place) {
    NotAvailable("motion-JPEG", port, place);
}
