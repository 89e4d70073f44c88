// Box blurs of any radius at a cost per pixel independent of the radius: a summed-area table
// of one channel is built (in the caller), then every output pixel is the average of the
// (2 rx + 1) x (2 ry + 1) window centred on it, clamped to the frame, read from four table
// entries (split by rows over the pool). Whole frames of IP_FrameWidth x IP_FrameHeight
// pixels at the program-wide depth; tables are 32-bit entries at 8 bits, 64-bit at 12 and 16,
// built in IP_InternBuf by the channel filters. Radii beyond the frame are clamped so the
// window fits; negative radii count as 0.
#pragma once

// The table of one channel (mask) of src; premultiply by the pixel's alpha when the format has
// one. The table may overlay a four-channel source. A frame too large for the table's
// precision raises error 83 before anything is written.
void IP_Sum_Area_Table(const void* src, int format, int channel, void* table, int premultiply);
// Copies one channel of every pixel into one channel of dst (dstFormat 2: floats), optionally
// premultiplied by the source's alpha.
void IP_CombineChannelAlpha(const void* src, int srcFormat, int srcChannel, void* dst,
                            int dstFormat, int dstChannel, int premultiply);
// 255 at 8 bits, 65535 at 12 and 16: the scale of the float filter's output.
int IP_Filter_Float_Get_Max();

// Window averages of a table built just before: into all three channels of an RGB frame (a grey
// matte), into a float buffer (unrounded). edge non-zero averages the left and right edges
// as if the columns beyond the frame were black.
void IP_Rect_Filter_Matte(const void* table, void* dst, int rx, int ry, int edge);
void IP_Rect_Filter_Float(const void* table, float* dst, int rx, int ry, int edge);
// Builds the table of one source channel in IP_InternBuf, then averages it into one channel
// of dst.
void IP_Rect_Filter_Channel(const void* src, int srcFormat, int srcChannel, void* dst,
                            int dstFormat, int dstChannel, int rx, int ry, int edge);
// The same for each channel of mask (red, green, blue, alpha in turn), src and dst of one
// format; channels not in mask are not written. src and dst may be one buffer.
void IP_Rect_Filter_Channels(const void* src, void* dst, int format, int mask, int rx, int ry,
                             int edge);

// The third coordinate of a grid of one {x, y, z} per pixel, through a float table.
struct IpPointXYZ {
    float x, y, z;
};
void XYZ_Sum_Area_Table(const IpPointXYZ* grid, float* table);
void XYZ_Rect_Filter(const float* table, IpPointXYZ* grid, int rx, int ry);
