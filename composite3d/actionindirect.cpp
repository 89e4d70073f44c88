// The 3D page's indirect interface: the save stack of the page's state and the three entry
// points other pages call with their own total setups.
#include "composite3d/actionindirect.h"
#include "composite3d/actionattrs.h"
#include "composite3d/actionpage.h"
#include "composite3d/actionsetupfile.h"

#include "base/error.h"
#include "display/graphics.h"
#include "frames/framesinit.h"
#include "scene/coTexture.h"

#include <cstring>

// Lends the page's module globals to a caller's setup and afterwards puts the page's own state
// back. Loading a file and rendering one frame push, make the caller's setup current, work and pop
// inside one function, while entering the page leaves its push in place until ActionIndirectReturn
// undoes it. All of them share the two slots and IndDepth, so each successful push needs exactly
// one pop. Where a caller's setup is disposed of, that happens before the pop.
ActionTotalSetupRecord* ActionIndirectHeld = nullptr;

namespace {

// Settings-only records: they hold the page's parts while another setup is current and own
// nothing else, so they are never disposed of.
ActionTotalSetupRecord* IndSlots[2] = {nullptr, nullptr};
// -1 when nothing is saved, otherwise the index of the slot that holds the last save, 0 or 1.
int IndDepth = -1;
ActionReturnCallback IndReturned = nullptr;

// Layers, editor and channel editor are shared by pointer, so work done through the globals lands
// in the setup itself. The settings are copied, and changes to them reach the setup only through
// IndKeepSettings.
void IndMakeCurrent(ActionTotalSetupRecord* setup) {
    ActionSettings = *setup->Settings;
    ActionSettingsToMenu(&ActionSettings);
    ActionLayers = setup->Layers;
    ActionEditor = setup->Editor;
    ActionChannelEditor = setup->ChannelEditor;
    // The back comes from the caller, never from a clip of the reels.
    if (ActionLayers) {
        ActionLayers->Back.External = 1;
        ActionLayers->Back.CurrentFrame = -1;
    }
}

// The page's copy of what the menus hold, into a setup's settings.
void IndKeepSettings(ActionTotalSetupRecord* setup) {
    ActionSettingsFromMenu(&ActionSettings);
    *setup->Settings = ActionSettings;
}

} // namespace

int ActionIndirectDepth() {
    return IndDepth;
}

int ActionIndirectPush() {
    // From -1 and 0 a push goes on to 0 and 1; at 1 it is refused before anything changes.
    if (IndDepth > 0) return 0;
    ++IndDepth;
    // Allocated on first use, then kept for later pushes.
    if (!IndSlots[IndDepth]) IndSlots[IndDepth] = ActionTotalSetupAllocate(1);
    ActionTotalSetupRecord* slot = IndSlots[IndDepth];
    if (!slot) {
        // Takes the level back, so that the depth still names the last real save.
        --IndDepth;
        return 0;
    }
    IndKeepSettings(slot);
    slot->Layers = ActionLayers;
    slot->Editor = ActionEditor;
    slot->ChannelEditor = ActionChannelEditor;
    return 1;
}

// Overwrites the globals and menus from the slot, so settings changed since the push are lost
// unless they were kept first.
void ActionIndirectPop() {
    if (IndDepth < 0) return;
    ActionTotalSetupRecord* slot = IndSlots[IndDepth];
    ActionSettings = *slot->Settings;
    ActionSettingsToMenu(&ActionSettings);
    ActionLayers = slot->Layers;
    ActionEditor = slot->Editor;
    ActionChannelEditor = slot->ChannelEditor;
    // The idle slot must not go on pointing at parts the page is using again.
    slot->Layers = nullptr, slot->Editor = nullptr, slot->ChannelEditor = nullptr;
    CoTextureTouchDefinition();
    --IndDepth;
    // The fields show the restored scene again.
    if (ActionEditor) ActionRefreshNodeValues();
}

int ActionIndirectLoadSetup(const char* path, ActionTotalSetupRecord* setup) {
    if (!path || !setup || !setup->Layers || !setup->Editor) return 0;
    if (!ActionIndirectPush()) return 0;
    IndMakeCurrent(setup);
    int loaded = 0;
    try {
        loaded = ActionLoadAll(path, 1);
    } catch (const ErrorJump&) {
        // The page's state comes back before the error travels on; otherwise the page would go on
        // working on the caller's setup.
        ActionIndirectPop();
        throw;
    }
    // Must precede the pop, which overwrites the menus and ActionSettings. After a failed load the
    // caller's settings are not written.
    if (loaded) IndKeepSettings(setup);
    ActionIndirectPop();
    return loaded;
}

int ActionIndirectProcessBuffer(ActionTotalSetupOwner& owner, void* output, const void* input,
                                ActionInputCallback callback, int frame) {
    ActionTotalSetupRecord* setup = owner.get();
    if (!setup || !setup->Layers || !setup->Editor) return 0;
    const ActionInputCallback previous = ActionIndirectInput;
    ActionIndirectInput = callback;
    if (!ActionIndirectPush()) {
        ActionIndirectInput = previous;
        return 0;
    }
    // Accepted: the setup is the page's to dispose of from here on, whatever happens.
    ActionTotalSetupOwner taken = std::move(owner);
    auto restore = [&] {
        // Disposed of while still current; the pop then replaces the globals that pointed into it.
        taken.reset();
        ActionIndirectPop();
        ActionIndirectInput = previous;
        // The result buffer now holds the caller's frame, not the page's.
        ActionResultValid = 0;
    };
    try {
        // Set before the setup is made current, so that the menus receive this frame too.
        setup->Settings->CurrentFrame = setup->Settings->MaxFrames = frame;
        IndMakeCurrent(setup);
        ActionRenderReset();
        void* back = ActionLayers->Back.Buffer;
        // The back is external, so reading it later leaves these bytes alone unless a callback
        // fills the buffer.
        if (input && back && input != back) std::memcpy(back, input, FrameByteSize);
        if (GraphicsInitFlag) {
            GraphicsPushVisual(3);
            GraphicsBlankFrameInit();
        }
        void* result = nullptr;
        try {
            result = ActionProcessRange(0, 1);
        } catch (const ErrorJump&) {
            // Undone here because the outer handler restores only the page's state, not the
            // visual.
            if (GraphicsInitFlag) {
                GraphicsBlankFrameUnInit();
                GraphicsPopVisual();
            }
            throw;
        }
        if (GraphicsInitFlag) {
            GraphicsBlankFrameUnInit();
            GraphicsPopVisual();
        }
        if (result && output && output != result) std::memcpy(output, result, FrameByteSize);
    } catch (const ErrorJump&) {
        restore();
        throw;
    }
    restore();
    return 1;
}

void ActionIndirectCall(ActionTotalSetupOwner& owner, ActionInputCallback callback,
                        ActionReturnCallback returned, int first, int last) {
    ActionTotalSetupRecord* setup = owner.get();
    if (!setup || !setup->Layers || !setup->Editor) return;
    if (!ActionIndirectPush()) return;
    ActionCalledIndirect = 1;
    // The raw pointer stays valid: ownership moves to ActionIndirectHeld until
    // ActionIndirectReturn disposes of it.
    ActionIndirectHeld = owner.release();
    setup->Settings->Indirect = 1;
    // With first 3 and last 9, the page opens on frame 3 of 9.
    setup->Settings->CurrentFrame = first;
    setup->Settings->MaxFrames = last;
    IndMakeCurrent(setup);
    int front = ActionFrontModeValue, matte = ActionMatteModeValue, crop = ActionCropModeValue;
    ActionLayerSetCurrent(0, &front, &matte, &crop);
    ActionFrontModeValue = front, ActionMatteModeValue = matte, ActionCropModeValue = crop;
    ActionRenderReset();
    ActionIndirectInput = callback;
    ActionSetupRefresh();
    ActionPageStart();
    IndReturned = returned;
}

void ActionIndirectReturn() {
    ActionIndirectInput = nullptr;
    if (ActionReturnCallback r = IndReturned) {
        // Cleared before the call, so that a second return cannot call back again.
        IndReturned = nullptr;
        r(ActionFrame.value, ActionIndirectHeld ? ActionIndirectHeld->Name : "");
    }
    // Held is set only after a successful push, so this pop has its match; when the page was not
    // entered for a caller, nothing is undone.
    if (ActionIndirectHeld) {
        ActionTotalSetupDispose(&ActionIndirectHeld);
        ActionIndirectPop();
    }
}
