// Animated 2D transforms of text layers, paragraphs and character rulers: translation, rotation,
// scale and shear channels about a fixed centre and an optional offset point, the matrix they
// make for GL, copying, moving to a frame, and the position handle drawn for picking and
// dragging.
#pragma once

struct Channel;

struct TxXfmRec {
    Channel* group;
    Channel* rotation;
    Channel* scale;
    Channel* scaleX;
    Channel* scaleY;
    Channel* shear;
    Channel* shearX;
    Channel* shearY;
    Channel* translation;
    Channel* transX;
    Channel* transY;
    Channel* speed;
    float centre[3];
    int offsetOn;        // the offset translate of step 2 applies
    const float* offset; // two floats owned by the layer or paragraph, or none
    float matrix[16];    // the last matrix made, column-major
};

// When set, the update callbacks of the text channels also move their channel to the frame they
// are given; cleared while the operator drags a value so the dragged value stays.
extern int txChnGoFrame;
extern const float txIdentMat[16];

void TxXfmInit(TxXfmRec* xfm, const char* name);
void TxXfmSetDefPos(TxXfmRec* xfm, const float position[2]);
void TxXfmSetPos(TxXfmRec* xfm, const float position[2]);
void TxXfmScaleTranslation(TxXfmRec* xfm, const float factors[2]);
int TxXfmUpdate(Channel* channel, float frame); // the update callback of the tree
void TxXfmGoFrame(TxXfmRec* xfm, float frame);
void TxXfmEmpty(TxXfmRec* xfm);
void TxXfmCopy(TxXfmRec* destination, const TxXfmRec* source);
void TxXfmSetCentre(TxXfmRec* xfm, const float centre[2]);
void TxXfmSetOffset(TxXfmRec* xfm, const float* point, int flag);
// The matrix of the transform, computed without touching the current GL matrix.
void TxXfmCalcMat(float out[16], TxXfmRec* xfm);
void TxXfmSet(TxXfmRec* xfm);
// Handle styles: 4 axes under pick names 1 (x) and 2 (y), 8 a blue box, 16 a red box.
void TxXfmDrawAxis(TxXfmRec* xfm, float size, int style);
// Matrix helpers (column-major, GL's order: out = a * b).
void TxMatMul(float out[16], const float a[16], const float b[16]);
// Applies the matrix to (x, y, 0, 1).
void TxMatApply(const float m[16], float x, float y, float out[2]);
