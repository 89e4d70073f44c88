// The paint-both and cut passes: every stroke of a list drawn with the pass's settings and flat
// unanimated colours, then switched back. The strokes' own values wait in slots of their own,
// so a pass leaves a pending undo state alone, and a second switch without a switch back is
// refused instead of losing the parked channels.
#include "channel/channel.h"
#include "strokes/stroke.h"

namespace {

// Switches every stroke of a list to a pass's settings and back again. Setting a pass copies the
// stroke's values to its pass fields and parks its colour channels behind fresh ones; unsetting
// puts them back and disposes of the fresh ones. passActive holds the state: 0 for none, 1 for
// paint-both, 2 for cut. A set is refused if any stroke is in a pass, an unset unless all are in
// its own, so each set needs its matching unset on the same strokes. The helpers share one index
// order: 0 to 2 is colour 1, 3 to 5 colour 2, 6 to 8 colour 3.
Channel** ColourField(PaintStroke* s, int i) {
    Channel** f[9] = {&s->colour1R, &s->colour1G, &s->colour1B, &s->colour2R, &s->colour2G,
                      &s->colour2B, &s->colour3R, &s->colour3G, &s->colour3B};
    return f[i];
}

// Parks colour channels first to last - 1 and puts fresh "r", "g", "b" channels in their place;
// false (nothing parked) when a channel cannot be made.
bool ParkColours(PaintStroke* s, int first, int last) {
    // All channels are made before any is exchanged, so a failure halfway leaves the stroke's own
    // channels in place.
    Channel* fresh[9] = {};
    const char* names[3] = {"r", "g", "b"};
    for (int i = first; i < last; i++)
        if (!(fresh[i] = ChAllocate(names[i % 3]))) {
            for (auto& c : fresh)
                ChDispose(&c);
            return false;
        }
    for (int i = first; i < last; i++) {
        s->parkedColourChannels[i] = *ColourField(s, i);
        *ColourField(s, i) = fresh[i];
    }
    return true;
}

// A filled slot is the record of what was parked, so this serves three channels, nine or none. The
// pass's channel is disposed of before its pointer is overwritten, and the slot is cleared so that
// it isn't restored twice.
void UnparkColours(PaintStroke* s) {
    for (int i = 0; i < 9; i++)
        if (s->parkedColourChannels[i]) {
            ChDispose(ColourField(s, i));
            *ColourField(s, i) = s->parkedColourChannels[i];
            s->parkedColourChannels[i] = nullptr;
        }
}

bool AnyInPass(const PaintStroke* list) {
    for (const PaintStroke* s = list; s; s = s->next)
        if (s->passActive) return true;
    return false;
}

// True for an empty list, so unsetting an empty list succeeds, just as setting one does.
bool AllInPass(const PaintStroke* list, int pass) {
    for (const PaintStroke* s = list; s; s = s->next)
        if (s->passActive != pass) return false;
    return true;
}

} // namespace

int p_setPaintBothParameters(PaintStroke* list, int medium, int filter, int pasteBlendType) {
    if (AnyInPass(list)) {
        fprintf(stderr, "p_setPaintBothParameters: the strokes are already switched\n");
        return 0;
    }
    for (PaintStroke* s = list; s; s = s->next) {
        s->passMedium = s->medium;
        s->passFilterOn = s->filterOn;
        s->passAuxDrawType = s->auxDrawType;
        s->passPasteBlendType = s->pasteBlendType;
        s->medium = static_cast<int16_t>(medium);
        s->filterOn = static_cast<int16_t>(filter);
        // The gradient rule must come first: a gradient stroke with type 5 becomes 0 and then
        // matches neither test below, where it would otherwise become 6.
        if (s->gradientType != 0) s->auxDrawType = 0;
        if (s->auxDrawType == 3)
            s->auxDrawType = 4;
        else if (s->auxDrawType == 5)
            s->auxDrawType = 6;
        s->pasteBlendType = static_cast<uint8_t>(pasteBlendType);
        // Set before the colours are parked, so a stroke that skips the rest of the loop is still
        // restored by the unset.
        s->passActive = 1;
        float grey[4] = {0, 0, 0, 0};
        p_getMaskColour(s, grey);
        // Without fresh channels the stroke keeps its own colours for this pass, with the other
        // settings switched.
        if (!ParkColours(s, 0, 3)) continue;
        uint32_t w1, w2;
        // The grey goes through packed bytes: a mask value of 50 gives 0.5, packed as 128, and the
        // stroke draws with 128 / 255.
        p_packColour(grey[0], grey[1], grey[2], grey[3], &w1, &w2);
        p_setColourChannels(s->colour1R, s->colour1G, s->colour1B, w1, w2);
    }
    return 1;
}

int p_unsetPaintBothParameters(PaintStroke* list) {
    if (!AllInPass(list, 1)) return 0;
    for (PaintStroke* s = list; s; s = s->next) {
        s->medium = s->passMedium;
        s->filterOn = s->passFilterOn;
        s->auxDrawType = s->passAuxDrawType;
        s->pasteBlendType = s->passPasteBlendType;
        UnparkColours(s);
        s->passActive = 0;
    }
    return 1;
}

int p_setCutParameters(PaintStroke* list, int drawType, int auxDrawType, int medium, int filter,
                       float brushColour, float r, float g, float b, float a, int changeDrawTypes) {
    if (AnyInPass(list)) {
        fprintf(stderr, "p_setCutParameters: the strokes are already switched\n");
        return 0;
    }
    uint32_t w1, w2;
    p_packColour(r, g, b, a, &w1, &w2);
    for (PaintStroke* s = list; s; s = s->next) {
        s->passMedium = s->medium;
        s->passFilterOn = s->filterOn;
        s->filterOn = static_cast<int16_t>(filter);
        s->medium = static_cast<int16_t>(medium);
        s->passActive = 2;
        // Kept per stroke because the unset restores the draw types by this record; only the value
        // 1 asks for the change.
        s->passChangeDrawTypes = changeDrawTypes == 1;
        if (changeDrawTypes == 1) {
            s->passDrawType = s->drawType;
            s->passAuxDrawType = s->auxDrawType;
            s->drawType = static_cast<uint8_t>(drawType);
            s->auxDrawType = static_cast<uint8_t>(auxDrawType);
            // If the channel can't be made the stroke keeps its own brush colour, and the empty
            // parked slot tells the unset to leave it alone.
            if (Channel* colour = ChAllocate("color")) {
                s->parkedBrushColour = s->brushColour;
                s->brushColour = colour;
                p_setChannelAtGeometryFrame(colour, brushColour);
            }
        }
        if (!ParkColours(s, 0, 9)) continue;
        p_setColourChannels(s->colour1R, s->colour1G, s->colour1B, w1, w2);
        p_setColourChannels(s->colour2R, s->colour2G, s->colour2B, w1, w2);
        p_setColourChannels(s->colour3R, s->colour3G, s->colour3B, w1, w2);
    }
    return 1;
}

int p_unsetCutParameters(PaintStroke* list, int changeDrawTypes) {
    if (!AllInPass(list, 2)) return 0;
    for (PaintStroke* s = list; s; s = s->next) {
        s->medium = s->passMedium;
        s->filterOn = s->passFilterOn;
        // The stroke's own record of the switch decides, whatever flag the caller passes back.
        (void)changeDrawTypes;
        if (s->passChangeDrawTypes) {
            s->drawType = s->passDrawType;
            s->auxDrawType = s->passAuxDrawType;
            if (s->parkedBrushColour) {
                ChDispose(&s->brushColour);
                s->brushColour = s->parkedBrushColour;
                s->parkedBrushColour = nullptr;
            }
        }
        UnparkColours(s);
        // Cleared last, once everything is back; from here the stroke can enter another pass.
        s->passActive = 0;
        s->passChangeDrawTypes = 0;
    }
    return 1;
}
