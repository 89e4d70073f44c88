// The function interface over clip objects: null objects, ids and names, audio tracks and
// audio clips.
#include "clip/softclip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(SoftClip, NullObjectsAnswerNothing) {
    // Filled with 1, 2, 3 so that the zeros expected below can only come from SoftClipGetID, which
    // writes id even when it answers 0.
    int32_t id[3] = {1, 2, 3};
    EXPECT_EQ(objRef(nullptr), 0);
    EXPECT_EQ(objUnref(nullptr), 0);
    EXPECT_EQ(objIsA(nullptr, MB_CLASS_CLIP), 0);
    EXPECT_EQ(SoftClipGetID(nullptr, id), 0);
    EXPECT_EQ(std::vector<int32_t>(id, id + 3), std::vector<int32_t>({0, 0, 0}));
    EXPECT_EQ(SoftClipGetName(nullptr, 0), nullptr);
    SoftClipSetName(nullptr, "x", 1);
    EXPECT_EQ(softUnrefServer(nullptr), 0);
    EXPECT_EQ(getSoftAudioClip(nullptr), nullptr);
    EXPECT_STREQ(getSoftAudioLabel(nullptr), "");
    EXPECT_EQ(getSoftAudioSlip(nullptr) | getSoftAudioWindow(nullptr) | getSoftAudioSync(nullptr),
              0);
    AudioParams p = audioDefaultParams();
    EXPECT_EQ(getSoftAudioParams(nullptr, &p), 0);
    EXPECT_EQ(SoftAudioRead(nullptr, &p, 4), -1);
    audioCopyAudioParams(nullptr, &p);
    audioCopyAudioParams(&p, nullptr);
}

TEST(SoftClip, IdsNamesAndClassTests) {
    auto* clip = new MoVSource();
    // A new clip starts with no reference, so the first objRef answers 1. One reference is left
    // for the rest of the test, and the last objUnref brings the count to 0.
    EXPECT_EQ(objRef(clip), 1);
    EXPECT_EQ(objRef(clip), 2);
    EXPECT_EQ(objUnref(clip), 1);
    struct {
        int id, want;
    } isA[] = {{103, 1}, {102, 1}, {101, 1}, {110, 0}, {121, 0}, {112, 0}};
    for (auto r : isA)
        EXPECT_EQ(objIsA(clip, r.id) != 0, r.want != 0) << r.id;

    int32_t id[3] = {0, 0, 0};
    EXPECT_NE(SoftClipGetID(clip, id), 0);
    // Rebuilding the id from the three words checks their order as well as their values.
    EXPECT_EQ(PbUId(id[0], id[1], id[2]), clip->who());

    EXPECT_STREQ(SoftClipGetName(clip, 0), "") << "unnamed: empty, not null";
    EXPECT_EQ(clip->getName(), nullptr);
    EXPECT_STREQ(clip->getDisplayName(), MoClip::getDefaultName());
    // The default name is static and shared between clips, so it is kept as a copy here and put
    // back once flag 1 has changed it.
    std::string old = MoClip::getDefaultName();
    SoftClipSetName(clip, "Sunset", 0);
    EXPECT_STREQ(SoftClipGetName(clip, 0), "Sunset");
    EXPECT_EQ(old, MoClip::getDefaultName()) << "flag 0 leaves the default name";
    SoftClipSetName(clip, "Sunrise", 1);
    EXPECT_STREQ(MoClip::getDefaultName(), "Sunrise");
    MoClip::setDefaultName(old.c_str());

    // Of 300 characters the clip keeps the first 127. The null name after it makes the clip
    // unnamed again instead of leaving the old name.
    std::string longName(300, 'n');
    SoftClipSetName(clip, longName.c_str(), 0);
    EXPECT_EQ(std::string(SoftClipGetName(clip, 0)), std::string(127, 'n'));
    SoftClipSetName(clip, nullptr, 0);
    EXPECT_STREQ(SoftClipGetName(clip, 0), "");

    clip->setUid(PbUId(0L));
    EXPECT_EQ(SoftClipGetID(clip, id), 0) << "a null id is not a valid one";
    EXPECT_EQ(objUnref(clip), 0);
}

TEST(SoftClip, AudioTracks) {
    auto* video = new MoVSource();
    video->ref();
    AudioParams params = audioDefaultParams();
    // The create functions hand out clips with no reference counted, as the count of 1 after
    // attaching shows. From then on the track is the only holder of first.
    MoClip* first = SoftARecordCreate(&params, "take 1");
    MoClip* second = SoftAToneCreate(&params, 1000.0, 0.5, 4800);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(SoftClipGetName(first, 0), "take 1");

    EXPECT_EQ(getSoftAudioClip(video), nullptr) << "no track yet";
    setSoftAudioClip(video, first, "dialogue", 4, 10);
    EXPECT_EQ(getSoftAudioClip(video), first);
    EXPECT_EQ(first->nrefs(), 1) << "the track holds it";
    EXPECT_STREQ(getSoftAudioLabel(video), "dialogue");
    EXPECT_EQ(getSoftAudioSlip(video), 4);
    EXPECT_EQ(getSoftAudioWindow(video), 10);

    // Replacing the track gives up the only reference to first, so first must not be used from
    // here on. The label has 41 characters, of which 31 are kept.
    setSoftAudioClip(video, second, "a label longer than thirty-one characters", -2, 0);
    EXPECT_EQ(video->getNumberTracks(), 1) << "replaced, not added";
    EXPECT_EQ(getSoftAudioClip(video), second);
    EXPECT_EQ(std::string(getSoftAudioLabel(video)).size(), 31u);
    setSoftAudioSlip(video, 7);
    setSoftAudioWindow(video, 8);
    setSoftAudioSync(video, 1);
    setSoftAudioLabel(video, "music");
    EXPECT_EQ(std::vector<int>(
                  {getSoftAudioSlip(video), getSoftAudioWindow(video), getSoftAudioSync(video)}),
              std::vector<int>({7, 8, 1}));
    EXPECT_STREQ(getSoftAudioLabel(video), "music");

    // A clip on the stack can be passed here only because the call refuses it and must leave it
    // without a reference.
    MoVSource notAudio;
    setSoftAudioClip(video, &notAudio, "x", 0, 0);
    EXPECT_EQ(getSoftAudioClip(video), second) << "a video clip is no track";
    setSoftAudioClip(second, second, "x", 0, 0);
    EXPECT_EQ(second->getNumberTracks(), 0) << "nor is a clip its own track";

    setSoftAudioClip(video, nullptr, "", 0, 0);
    EXPECT_EQ(video->getNumberTracks(), 0);
    EXPECT_EQ(getSoftAudioClip(video), nullptr);
    setSoftAudioSlip(video, 3); // no track: nothing
    EXPECT_EQ(getSoftAudioSlip(video), 0);
    video->unref();
}

TEST(SoftClip, AudioClipsAndTheirParameters) {
    MoClipServer server(0);
    MoClip::setServer(&server);
    AudioParams params = audioDefaultParams();
    // One channel at 8000 samples a second keeps the sums below simple: a sample takes 2 bytes, so
    // 100 samples are 200 bytes.
    params.channels = 1;
    params.inputRate = 8000;

    EXPECT_EQ(SoftAFileCreate(nullptr, "a.aiff"), nullptr);
    EXPECT_EQ(SoftAFileCreate(&params, ""), nullptr);
    EXPECT_EQ(SoftAToneCreate(&params, 440, 2.0, 10), nullptr) << "level above full scale";
    EXPECT_EQ(SoftAToneCreate(&params, 440, 0.5, -1), nullptr);
    // NaN compares false with every bound, so a range test that looks for values outside the
    // limits would let it through; it needs refusing in its own right.
    EXPECT_EQ(SoftAToneCreate(&params, NAN, 0.5, 10), nullptr);
    AudioParams unusable = params;
    unusable.channels = 0;
    EXPECT_EQ(SoftARecordCreate(&unusable, "none"), nullptr);
    unusable = params;
    unusable.width = 1 << 20;
    EXPECT_EQ(SoftAToneCreate(&unusable, 440, 0.5, 10), nullptr);

    MoClip* file = SoftAFileCreate(&params, "/audio/a.aiff");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(server.lookup(file->who()), file) << "new clips join the server";
    EXPECT_TRUE(objIsA(file, MB_CLASS_AFILE));
    EXPECT_STREQ(static_cast<MoAFile*>(file)->getPath(), "/audio/a.aiff");
    AudioParams back{};
    EXPECT_EQ(getSoftAudioParams(file, &back), 1);
    EXPECT_EQ(back.inputRate, 8000);
    params.rightSpeakerGain = 99;
    setSoftAudioParams(file, &params);
    getSoftAudioParams(file, &back);
    EXPECT_EQ(back.rightSpeakerGain, 99);
    EXPECT_EQ(SoftAudioRead(file, &back, 4), -1) << "file samples are not reachable yet";
    EXPECT_EQ(SoftAudioWrite(file, &back, 1), -1);

    // Names for archiving and byte sizes by class.
    auto* source = static_cast<MoAudio*>(SoftARecordCreate(&params, "voice"));
    source->setSamples(100);
    EXPECT_STREQ(source->archiveAudio().text(), "voice");
    EXPECT_EQ(source->getByteSize(), 200);
    source->restoreAudio(PoString("voice 2"));
    EXPECT_STREQ(SoftClipGetName(source, 0), "voice 2");
    // The base class archives an empty name and has no byte size, and restoring a name does
    // nothing: the name stays null.
    MoAudio plain;
    plain.setSamples(100);
    EXPECT_STREQ(plain.archiveAudio().text(), "");
    EXPECT_EQ(plain.getByteSize(), 0);
    plain.restoreAudio(PoString("ignored"));
    EXPECT_EQ(plain.getName(), nullptr);

    // A tone of 10 samples of 1 kHz at 8 kHz, read in two parts.
    MoClip* tone = SoftAToneCreate(&params, 1000.0, 0.5, 10);
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(static_cast<MoAudio*>(tone)->getByteSize(), 20);
    int16_t samples[16] = {};
    // Requests are in bytes, answers in samples, and the clip remembers its position: 12 bytes
    // give samples 0 to 5, then only 4 of the 10 remain, then none.
    EXPECT_EQ(SoftAudioRead(tone, samples, 12), 6);
    EXPECT_EQ(SoftAudioRead(tone, samples + 6, 32), 4);
    EXPECT_EQ(SoftAudioRead(tone, samples + 10, 32), 0) << "the end";
    // A 1 kHz wave spans 8 samples at 8 kHz, so sample 2 sits on the peak at 0.5 x 32767 =
    // 16383.5; the tolerance of 1 allows rounding either way.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(samples[i], 0.5 * 32767 * std::sin(2 * M_PI * 1000 * i / 8000.0), 1) << i;
    EXPECT_EQ(SoftAudioRead(SoftAFileCreate(&params, "b"), samples, 2), -1);
    MoVSource notAudio;
    EXPECT_EQ(SoftAudioRead(&notAudio, samples, 2), -1) << "not an audio clip";

    // The server is a local object behind a static pointer: the clips are unregistered and the
    // pointer cleared before it goes out of scope, or later tests would reach a dead server.
    server.unregisterAll();
    MoClip::setServer(nullptr);
}

} // namespace
