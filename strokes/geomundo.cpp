// The paint page's Undo in a geometry world: the strokes' side of it. The raster copies are the
// page's (exchanged first when they belong to a geometry change); here the last change of the
// active list is taken back, and everything that follows a stroke's state is brought with it:
// the transform handles, the key shapes at the paint frame, the counts, the page's channels and
// the menus shown from the current stroke.
#include "strokes/geomedit.h"
#include "strokes/geomstate.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeshape.h"

void p_undoGeometry() {
    // An exchange of saved states may restore a translation: the handles go back with it, as
    // they do for a translation undone in the channel editor.
    p_handlesBegin();
    p_undoStroke(&paintStrokes);
    p_handlesEnd();
    PaintEvalShape(paintStrokes, float(PaintFrameNumeric.value));
    p_setStrokeCount();
    if (GeomIo.updateAnimation) GeomIo.updateAnimation();
    if (currentPaintStroke && p_strokeInList(paintStrokes, currentPaintStroke))
        p_paintUpdateMenu(currentPaintStroke);
    else
        currentPaintStroke = nullptr;
    if (GeomIo.standardRedraw) GeomIo.standardRedraw();
}
