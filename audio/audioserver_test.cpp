// The client against the simulated server, started as a child process: the cells each call
// sends (compared byte for byte with the server's request log), one conversation over both
// transports, the object table, the desk built from the server's, and the faults of a server
// that misbehaves.
#include "audio/servertest.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <functional>
#include <sstream>

using namespace audiotest;

namespace {

// Gives each test a reply timeout of 2 seconds in place of the 10 that TearDown puts back, so a
// server that does not answer fails a test sooner. ResetClient runs before and after, because the
// manager and the message are globals that outlive a test body.
class AudioServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        zozuvReplyTimeoutMs = 2000;
        Debug = 0;
        ResetClient();
    }
    void TearDown() override {
        ResetClient();
        zozuvReplyTimeoutMs = 10000;
        Debug = 0;
    }
    // A sound file of the store.
    static void PutSound(const Server& s, const std::string& name, long frames = 100) {
        AiffSound sound;
        sound.channels = 1;
        sound.rate = 48000;
        sound.frames = frames;
        // Sample i is i * 100 cut to 16 bits, so longer sounds wrap: sample 328 is 32800, stored
        // as -32736. A test that compares samples has to wrap the same way.
        for (long i = 0; i < frames; ++i)
            sound.samples.push_back(int16_t(i * 100));
        ASSERT_EQ(AiffWrite((s.store() + "/" + name).c_str(), sound), AIFF_OK);
    }
    TestHome home_;
    RunDir run_;
};

// Runs the calls one after another on a single connection and compares the newest line of the
// server's request log with the cells expected. The rows depend on their order: a call that makes
// a proxy takes the next object id, so the player has id 7 because the manager took 1, the four
// open_sf calls 2 to 5 and get_control 6. A proxy-making row added in the middle shifts the ids
// after it.
TEST_F(AudioServerTest, EachCallSendsTheCellsOfItsRow) {
    Server server;
    ASSERT_TRUE(server.ready());
    PutSound(server, "a.aiff");
    ASSERT_TRUE(Connect(server.host()));
    zozuvAudioManager = new zozuv_audio_manager;
    ASSERT_EQ(zozuvAudioManager->id(), 1);
    zozuv_audio_manager& m = *zozuvAudioManager;
    sound_player* player = nullptr;
    sound_file_segment* segment = nullptr;
    float* samples = nullptr;
    long count = 0;
    // After the header the cells are the request kind, class, object id and method, then the id
    // for a new proxy where one is made, then the arguments. get_fade_in on segment 8 is thus 2,
    // 5, 8, 224, 9: a call, the segment's class, the segment, the method, the fade's new id.
    struct Row {
        const char* what;
        std::function<void()> call;
        std::vector<uint8_t> sent; // empty: nothing is sent
    };
    // The names of 6, 7 and 8 bytes lie around one full 8-byte cell of text. An open_sf that the
    // server refuses still uses up its id, which is why the third and fourth calls send 4 and 5.
    const Row rows[] = {
        {"configure_audio_io", [&] { m.configure_audio_io(); }, Request({S(2), S(1), S(1), S(1)})},
        {"open_sf of a 6-byte name", [&] { EXPECT_TRUE(m.open_sf("a.aiff")); },
         Request({S(2), S(1), S(1), S(13), S(2), T("a.aiff")})},
        {"open_sf of an empty name", [&] { m.open_sf(""); },
         Request({S(2), S(1), S(1), S(13), S(3), T("")})},
        {"open_sf of 7 bytes", [&] { m.open_sf("abcdefg"); },
         Request({S(2), S(1), S(1), S(13), S(4), T("abcdefg")})},
        {"open_sf of 8 bytes", [&] { m.open_sf("abcdefgh"); },
         Request({S(2), S(1), S(1), S(13), S(5), T("abcdefgh")})},
        {"set_sampling_rate", [&] { m.set_sampling_rate(44100.0); },
         Request({S(2), S(1), S(1), S(10), D(44100.0)})},
        {"get_control", [&] { m.get_control(3, 7); },
         Request({S(2), S(1), S(1), S(24), S(6), L(3), L(7)})},
        {"new_player", [&] { player = m.new_player(); }, Request({S(2), S(1), S(1), S(12), S(7)})},
        {"new_segment", [&] { segment = player->new_segment("a.aiff", 1, 0.5, 0.25, 2.0); },
         Request({S(2), S(2), S(7), S(200), S(8), T("a.aiff"), L(1), D(0.5), D(0.25), D(2.0)})},
        {"get_fade_in", [&] { segment->get_fade_in(); }, Request({S(2), S(5), S(8), S(224), S(9)})},
        {"get_fade_out", [&] { segment->get_fade_out(); },
         Request({S(2), S(5), S(8), S(225), S(10)})},
        {"get_channel", [&] { EXPECT_EQ(segment->get_channel(), 1); },
         Request({S(2), S(5), S(8), S(401)})},
        {"get_time", [&] { EXPECT_EQ(segment->get_time(), 0.5); },
         Request({S(2), S(5), S(8), S(402)})},
        {"set_channel_enable", [&] { player->set_channel_enable(2, 255); },
         Request({S(2), S(2), S(7), S(222), L(2), S(255)})},
        {"get_waveform of 8192",
         [&] {
             // A count of 8192 is turned down in the client with -1 and no request; the 8191 of
             // the next row does go out.
             count = 8192;
             EXPECT_EQ(player->get_waveform(&samples, &count, 0, 0, 0, 1), -1);
         },
         {}},
        {"get_waveform of 8191",
         [&] {
             count = 8191;
             player->get_waveform(&samples, &count, 0, 0, 0.0, 1.0);
         },
         Request({S(2), S(2), S(7), S(226), L(8191), L(0), L(0), D(0.0), D(1.0)})},
        {"get_number_of_audition_channels",
         [&] { EXPECT_EQ(m.get_number_of_audition_channels(), 2); },
         {}},
    };
    size_t logged = server.Lines().size();
    ASSERT_EQ(logged, 1u); // the manager's create
    EXPECT_EQ(server.Lines()[0], Hex(Request({S(1), S(1), S(1)})));
    // The first header byte is the request's length in bytes, header included, at 8 bytes a cell:
    // three shorts and the header make 32. The name a.aiff takes two cells, a count and its text,
    // so that request has 8 cells, or 64 bytes.
    EXPECT_EQ(Request({S(1), S(1), S(1)})[0], 32);
    EXPECT_EQ(Request({S(2), S(1), S(1), S(1)})[0], 40);
    EXPECT_EQ(Request({S(2), S(1), S(1), S(13), S(2), T("a.aiff")})[0], 64);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.call();
        const std::vector<std::string> lines = server.Lines();
        if (row.sent.empty()) {
            EXPECT_EQ(lines.size(), logged);
        } else {
            ASSERT_EQ(lines.size(), logged + 1);
            EXPECT_EQ(lines.back(), Hex(row.sent));
        }
        logged = lines.size();
        // The one cell still in use is the header's. The bytes must be zero again too, or remains
        // of one request could show up in the unused bytes of the next.
        EXPECT_EQ(p_zozuv_msg->requestCells(), 1); // the buffer is empty again
        const uint8_t* b = p_zozuv_msg->requestBuffer();
        EXPECT_TRUE(std::all_of(b, b + SO_MESSAGE_BYTES, [](uint8_t v) { return v == 0; }));
    }
    // The only refusals: the names the store does not hold.
    for (const std::string& line : server.Lines("! "))
        EXPECT_EQ(line.rfind("no sound file", 0), 0u) << line;
}

// Checks ownership on both sides: deleting the player drops its segments and their fades in the
// client, while the server gets a single delete request. A proxy fetched with get_first_segment
// does not belong to the player and has to be deleted, and reported, by itself.
TEST_F(AudioServerTest, APlayerTakesItsSegmentsAndTheirFadesWithOneRequest) {
    Server server;
    ASSERT_TRUE(server.ready());
    ASSERT_TRUE(Connect(server.host()));
    zozuvAudioManager = new zozuv_audio_manager;
    sound_player* player = zozuvAudioManager->new_player();
    ASSERT_TRUE(player);
    for (int i = 0; i < 2; ++i) {
        sound_file_segment* s = player->new_segment("x", i, 0, 0, 1);
        ASSERT_TRUE(s);
        ASSERT_TRUE(s->get_fade_in());
    }
    sound_file_segment* first = player->get_first_segment(0); // not owned
    ASSERT_TRUE(first);
    const int live = zozuvLiveObjects();
    const size_t before = server.Lines().size();
    const short playerId = player->id();
    delete player;
    // The player, two segments and two fades make five; the fetched first segment stays alive.
    EXPECT_EQ(zozuvLiveObjects(), live - 5);
    auto lines = server.Lines();
    ASSERT_EQ(lines.size(), before + 1);
    // Kind 3 is a delete; it carries class and id but no method cell.
    EXPECT_EQ(lines.back(), Hex(Request({S(3), S(2), S(playerId)})));
    EXPECT_EQ(zozuvObjectAt(first->id()), first);
    const short firstId = first->id();
    delete first;
    lines = server.Lines();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines.back(), Hex(Request({S(3), S(5), S(firstId)})));
    EXPECT_TRUE(server.Lines("! ").empty()) << server.Log();
}

// Method codes 24 and 12 are get_control and new_player. Both calls take id 2 for their proxy.
// After the refused get_control the id is free again, so new_player takes the same one, and this
// time it stays taken after the refusal. Neither refusal marks the connection failed.
TEST_F(AudioServerTest, ARefusedProxyIsNullAndOnlyTheFetchingMethodsGiveItsIdBack) {
    Server server({"--refuse", "24", "--refuse", "12"});
    ASSERT_TRUE(server.ready());
    ASSERT_TRUE(Connect(server.host()));
    zozuvAudioManager = new zozuv_audio_manager;
    EXPECT_EQ(zozuvAudioManager->get_control(0, 0), nullptr);
    EXPECT_EQ(zozuvObjectAt(2), nullptr); // given back
    EXPECT_EQ(zozuvAudioManager->new_player(), nullptr);
    EXPECT_NE(zozuvObjectAt(2), nullptr); // still taken: the server may have made it
    EXPECT_FALSE(p_zozuv_msg->failed());
}

// The faults are tied to method 1, configure_audio_io, so the manager can be made before they
// strike. A NULLACK is no error: the debug flag makes the client report it, and the connection
// goes on. An unknown acknowledgement marks the connection failed and raises
// ZOZUV_ERROR_CONNECTION. Raised answers -1 when nothing was raised.
TEST_F(AudioServerTest, AcknowledgementsOtherThan100SayWhatTheyMean) {
    struct Case {
        const char* fault;
        int debug;
        const char* printed;
        bool failed;
    } cases[] = {
        {"nullack@m1", 0, "", false},
        {"nullack@m1", 1, "received NULLACK from remote\n", false},
        {"unknown@m1", 0, "unsynchronysed protocol\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " debug " + std::to_string(c.debug));
        ResetClient();
        Server server({"--fault", c.fault});
        ASSERT_TRUE(server.ready());
        ASSERT_TRUE(Connect(server.host()));
        zozuvAudioManager = new zozuv_audio_manager;
        Debug = c.debug;
        testing::internal::CaptureStdout();
        const int raised = Raised([] { zozuvAudioManager->configure_audio_io(); });
        std::string printed = testing::internal::GetCapturedStdout();
        Debug = 0;
        // The trace line of the call comes first with the debug flag.
        if (c.debug) printed = printed.substr(printed.find('\n') + 1);
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(p_zozuv_msg->failed(), c.failed);
        EXPECT_EQ(raised, c.failed ? ZOZUV_ERROR_CONNECTION : -1);
    }
}

// A conversation that touches every kind of request.
void Conversation() {
    // Needs a connection already made and leaves none behind, since deleting the manager at the
    // end closes it. The player is deleted with its segments and fades still attached, and the
    // desk goes before the manager, while there is still a connection to send on.
    zozuvAudioManager = new zozuv_audio_manager;
    zozuv_audio_manager& m = *zozuvAudioManager;
    m.configure_audio_io();
    delete m.open_sf("one.aiff");
    delete m.open_sf("two.aiff");
    sound_player* p = m.new_player();
    sound_file_segment* s = p->new_segment("one.aiff", 0, 0, 0, 1);
    s->get_fade_in()->set_duration(0.5);
    s->get_fade_out();
    p->new_segment("two.aiff", 1, 1, 0, 1);
    delete p;
    zozuvMasterControl = AuBuildMaster();
    long settings[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    m.get_recorder()->prepare_to_record("take", settings);
    delete zozuvMasterControl;
    zozuvMasterControl = nullptr;
    delete zozuvAudioManager;
    zozuvAudioManager = nullptr;
}

// Runs the same conversation against two fresh servers with equal options, once over each
// transport, and compares the request logs as a whole. Object ids are part of the requests, so the
// client is reset before each pass to make the numbering start alike.
TEST_F(AudioServerTest, OneConversationGivesOneRequestLogOverBothTransports) {
    std::vector<std::string> logs[2];
    for (int block = 0; block < 2; ++block) {
        SCOPED_TRACE(block ? "shared block" : "TCP");
        ResetClient();
        Server server({"--strips", "2", "--controls", "6"});
        ASSERT_TRUE(server.ready());
        PutSound(server, "one.aiff");
        PutSound(server, "two.aiff");
        ASSERT_TRUE(Connect(block ? "" : server.host()));
        EXPECT_EQ(p_zozuv_msg->arena(), block);
        testing::internal::CaptureStdout();
        Conversation();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("remote zozuv audio manager closed\n"), std::string::npos);
        EXPECT_EQ(p_zozuv_msg, nullptr);
        logs[block] = server.Lines();
        EXPECT_TRUE(server.Lines("! ").empty()) << server.Log();
    }
    // Keeps two logs from passing as equal because little or nothing was recorded.
    EXPECT_GT(logs[0].size(), 80u);
    EXPECT_EQ(logs[0], logs[1]);
}

// The server answers the close with a NULLACK. The client prints its warning and drops the message
// object all the same, on either transport, so the second pass can connect without a reset in
// between.
TEST_F(AudioServerTest, ACloseThatIsNotAcknowledgedWarnsAndStillDropsTheMessage) {
    for (int block = 0; block < 2; ++block) {
        SCOPED_TRACE(block ? "shared block" : "TCP");
        Server server({"--fault", "nullack@1"});
        ASSERT_TRUE(server.ready());
        ASSERT_TRUE(Connect(block ? "" : server.host()));
        testing::internal::CaptureStdout();
        close_zozuv_client();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "WARNING !!!!\nunable to close remote zozuv audio manager\n"
                  "server is possibly still running\n");
        EXPECT_EQ(p_zozuv_msg, nullptr);
    }
}

// No manager is made here, so the first proxy gets id 1. Two numbers are watched: the id a new
// proxy receives, and zozuvHighestId, which stays at 1 even after the one proxy of that id is
// destroyed.
TEST_F(AudioServerTest, TheObjectTableHandsOutTheLowestFreeId) {
    Server server;
    ASSERT_TRUE(server.ready());
    ASSERT_TRUE(Connect(server.host()));
    struct Step {
        const char* what;
        std::function<int()> act;
        int expected;
    };
    std::vector<SonBase*> made;
    auto make = [&] {
        made.push_back(new sound_control);
        return int(made.back()->id());
    };
    // i counts entries of made, not ids. At the sixth step entry 0 is gone and entries 1 to 3 hold
    // ids 1 to 3, so drop(2) frees id 2. The null left behind lets the last loop delete each
    // entry.
    auto drop = [&](size_t i) {
        delete made[i];
        made[i] = nullptr;
        return zozuvHighestId();
    };
    const Step steps[] = {
        {"first after connect", make, 1},
        {"destroyed", [&] { return drop(0); }, 1},
        {"again id 1", make, 1},
        {"then 2", make, 2},
        {"then 3", make, 3},
        {"2 given back: highest stays", [&] { return drop(2); }, 3},
        {"lowest free first", make, 2},
        {"then past the highest", make, 4},
    };
    for (const Step& s : steps)
        EXPECT_EQ(s.act(), s.expected) << s.what;
    for (SonBase* p : made)
        delete p;
}

// The manager has id 1 and the segment 2, so the three watched controls get 3, 4 and 5, and the
// ids they log show the order in which their destructors ran. destroyAttachElement releases the
// owned proxies and leaves the segment itself alive.
TEST_F(AudioServerTest, AnOwnerReleasesWhatItOwnsFirstToLastBySlot) {
    Server server;
    ASSERT_TRUE(server.ready());
    ASSERT_TRUE(Connect(server.host()));
    zozuvAudioManager = new zozuv_audio_manager;
    sound_file_segment* segment = new sound_file_segment; // never named to the server
    std::vector<short> gone;
    struct Watched : sound_control {
        std::vector<short>* log;
        ~Watched() override { log->push_back(id()); }
    };
    for (int i = 0; i < 3; ++i) {
        auto* w = new Watched;
        w->log = &gone;
        w->setOwner(segment->id());
    }
    const size_t before = server.Lines().size();
    segment->destroyAttachElement();
    EXPECT_EQ(gone, (std::vector<short>{3, 4, 5}));
    EXPECT_EQ(zozuvLiveObjects(), 2);         // the manager and the segment
    EXPECT_EQ(server.Lines().size(), before); // released proxies send nothing
}

// With the manager at id 1 the fillers take 2 to 2047, which leaves no id free. get_recorder then
// answers null, prints its line on standard error and sends nothing, so the server makes no object
// that the client could not name. Deleting the fillers lets the same call succeed.
TEST_F(AudioServerTest, TheLastFreeIdGoesAndTheNextProxyIsRefusedWithALine) {
    Server server;
    ASSERT_TRUE(server.ready());
    ASSERT_TRUE(Connect(server.host()));
    zozuvAudioManager = new zozuv_audio_manager;
    std::vector<sound_control*> filler;
    // Stops one below ZOZUV_MAX_OBJECTS because ids start at 1, so one slot of the table is not
    // handed out.
    while (zozuvLiveObjects() < ZOZUV_MAX_OBJECTS - 1)
        filler.push_back(new sound_control);
    EXPECT_EQ(filler.back()->id(), 2047);
    const size_t before = server.Lines().size();
    testing::internal::CaptureStderr();
    EXPECT_EQ(zozuvAudioManager->get_recorder(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No space left on Zozuv Solution Device\n");
    EXPECT_EQ(server.Lines().size(), before);
    for (sound_control* c : filler)
        delete c;
    EXPECT_NE(zozuvAudioManager->get_recorder(), nullptr); // room again
}

// Each desk control as the server has it: its range, then its construction's requests.
TEST_F(AudioServerTest, TheDeskMirrorsTheServersStripsInTheirOrder) {
    // When strip 1 lacks its input channel it still has eight controls: server control 1 is
    // missing, 2, 3 and 4 each move down a place, and 4 then stands in two places.
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::vector<std::vector<int>> places; // server control index of each desk control
    } cases[] = {
        {"every control given",
         {},
         {{0, 1, 2, 3, 4, 5, 6, 7},
          {0, 1, 2, 3, 4, 5, 6, 7},
          {0, 1, 2, 3, 4, 5, 6, 7},
          {0, 1, 2, 3, 4, 5, 6, 7}}},
        {"strip 1 without its input channel",
         {"--refuse", "603:2"},
         {{0, 1, 2, 3, 4, 5, 6, 7},
          {0, 2, 3, 4, 4, 5, 6, 7},
          {0, 1, 2, 3, 4, 5, 6, 7},
          {0, 1, 2, 3, 4, 5, 6, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetClient();
        Server server(c.options);
        ASSERT_TRUE(server.ready());
        ASSERT_TRUE(Connect(server.host()));
        zozuvAudioManager = new zozuv_audio_manager;
        // Declared after the server, so it is destroyed first, while there is still a server to
        // talk to.
        std::unique_ptr<AuMaster> master(AuBuildMaster());
        ASSERT_TRUE(master);
        long strips = 0, controls = 0;
        master->getNumStripsControls(strips, controls);
        EXPECT_EQ(strips, 4);
        for (int s = 0; s < 4; ++s) {
            AuStrip* strip = master->getStrip(short(s));
            ASSERT_EQ(strip->getNumControlsInStrip(), long(c.places[s].size()));
            for (size_t k = 0; k < c.places[s].size(); ++k) {
                // The simulated server derives ranges and values from strip and control, so a
                // mix-up shows. Control 3 of strip 2 runs from 3 to 150 (100 + 48 + 2) and is
                // worth 150 * 4 / 10 + 2 = 62 at its maximum.
                const int i = c.places[s][k];
                AuControl* control = strip->getControl(long(k));
                EXPECT_EQ(control->getMinIndex(), i) << s << ":" << k;
                EXPECT_EQ(control->getMaxIndex(), 100 + 16 * i + s) << s << ":" << k;
                // 10000 took the server's control to its maximum; read back, sent again, and
                // the server's value for it.
                const short max = short(100 + 16 * i + s);
                EXPECT_EQ(control->getIndex(), max);
                EXPECT_DOUBLE_EQ(control->getValue(), max * (i + 1) / 10.0 + s);
            }
        }
        // Each control's construction: range, 10000, the index read, sent back, its value.
        const auto lines = server.Lines();
        const short id =
            static_cast<AuZozuvControl*>(master->getStrip(0)->getControl(0))->control()->id();
        // Control 0 of strip 0 has the maximum 100 + 0 + 0, which is why 100 is the index sent
        // back after 10000.
        const std::vector<std::string> expected = {
            Hex(Request({S(2), S(7), S(id), S(505)})),
            Hex(Request({S(2), S(7), S(id), S(506)})),
            Hex(Request({S(2), S(7), S(id), S(501), S(10000)})),
            Hex(Request({S(2), S(7), S(id), S(500)})),
            Hex(Request({S(2), S(7), S(id), S(501), S(100)})),
            Hex(Request({S(2), S(7), S(id), S(504), S(100)})),
        };
        // Searched for as an unbroken run, so another control's request slipped in between would
        // fail the test.
        auto at = std::search(lines.begin(), lines.end(), expected.begin(), expected.end());
        EXPECT_NE(at, lines.end());
    }
}

// A connection is there but no manager, and that is enough to stop AuBuildMaster: it answers null
// before any request goes out.
TEST_F(AudioServerTest, WithoutAManagerNoDeskIsBuiltAndNothingIsSent) {
    Server server;
    ASSERT_TRUE(server.ready());
    ASSERT_TRUE(Connect(server.host()));
    EXPECT_EQ(AuBuildMaster(), nullptr);
    EXPECT_TRUE(server.Lines().empty());
}

// Before a connection exists the meters read 0 instead of keeping what the caller's array held;
// the 9s make that visible. Over the shared block they are the four values given to the server as
// an option.
TEST_F(AudioServerTest, MetersAndSamplesComeThroughTheSharedBlock) {
    Server server({"--meters", "11,22,33,44"});
    ASSERT_TRUE(server.ready());
    PutSound(server, "s.aiff", 10000);
    int meters[4] = {9, 9, 9, 9};
    ZozuvGetMeters(meters);
    EXPECT_EQ(std::vector<int>(meters, meters + 4), (std::vector<int>{0, 0, 0, 0}));
    ASSERT_TRUE(Connect(""));
    zozuvAudioManager = new zozuv_audio_manager;
    ZozuvGetMeters(meters);
    EXPECT_EQ(std::vector<int>(meters, meters + 4), (std::vector<int>{11, 22, 33, 44}));
    // read_samples never copies more than the buffer's 8192 samples.
    sound_file* file = zozuvAudioManager->open_sf("s.aiff");
    ASSERT_TRUE(file);
    // The 7s show where copying stops: 10000 samples are asked for, 8192 arrive, and out[8192]
    // keeps its 7. Sample 8191 was stored as 819100 cut to 16 bits, which is 32668.
    std::vector<float> out(10000, 7.0f);
    EXPECT_EQ(file->read_samples(out.data(), 0, 0, 10000), 0);
    EXPECT_FLOAT_EQ(out[1], 100 / 32768.0f);
    EXPECT_FLOAT_EQ(out[8191], int16_t(8191 * 100) / 32768.0f);
    EXPECT_EQ(out[8192], 7.0f);
    delete file;
    // The waveform comes through the same buffer: its address and the server's count.
    sound_player* player = zozuvAudioManager->new_player();
    float* samples = nullptr;
    long count = 100;
    EXPECT_EQ(player->get_waveform(&samples, &count, 0, 0, 0.0, 1.0), 0);
    EXPECT_EQ(count, 100);
    ASSERT_EQ(samples, getSampleBuffer(0));
    EXPECT_FLOAT_EQ(samples[5], 5.0f / 8192);
    delete player;
}

// Waits for a condition the server brings about (no fixed pause): true once it holds.
bool Eventually(const std::function<bool()>& condition) {
    // Up to 2000 tries with 5 ms between them, about 10 seconds in all; poll without descriptors
    // just sleeps. The condition is asked once more after the last pause, so a change during it
    // still counts.
    for (int waited = 0; waited < 10000; waited += 5) {
        if (condition()) return true;
        poll(nullptr, 0, 5);
    }
    return condition();
}

// Plays a constant tone on channel 1 of two outputs and checks the raw sink, where a frame is two
// big-endian 16-bit samples, 4 bytes. Waiting for six blocks of 1024 frames gives at least 24576
// bytes and a player time beyond five blocks, 5 * 1024 / 48000 or about 0.107 seconds.
TEST_F(AudioServerTest, APlayersSegmentsAreMixedPerChannelInTime) {
    testsupport::TempDir out;
    const std::string sink = (out / "sink.raw").string();
    Server server({"--sink", sink, "--outputs", "2"});
    ASSERT_TRUE(server.ready());
    AiffSound tone;
    tone.channels = 1;
    tone.rate = 48000;
    tone.frames = 48000;
    tone.samples.assign(48000, 1000);
    ASSERT_EQ(AiffWrite((server.store() + "/tone.aiff").c_str(), tone), AIFF_OK);
    ASSERT_TRUE(Connect(server.host()));
    zozuvAudioManager = new zozuv_audio_manager;
    sound_player* player = zozuvAudioManager->new_player();
    ASSERT_TRUE(player->new_segment("tone.aiff", 1, 0.0, 0.0, 1.0));
    ASSERT_EQ(player->start(0.0), 0);
    EXPECT_EQ(player->get_active(), 1);
    ASSERT_TRUE(Eventually([&] { return server.Lines("~ played").size() >= 6; }));
    player->stop();
    EXPECT_EQ(player->get_active(), 0);
    EXPECT_GT(player->get_time(), 5 * 1024 / 48000.0);
    // Blocks go out no faster than they play: block k not before k blocks' time after the first.
    const auto played = server.Lines("~ played");
    std::vector<double> at;
    for (const std::string& line : played)
        at.push_back(std::stod(line.substr(line.find(" at ") + 4)));
    // The bound leaves one block of slack: for k = 3 at least two blocks' time, about 0.043
    // seconds, must lie between the first line and this one.
    for (size_t k = 1; k < at.size(); ++k)
        EXPECT_GE(at[k] - at[0], (k - 1) * 1024 / 48000.0) << k;
    // The segment's channel holds the tone, the other silence.
    const std::string bytes = testsupport::ReadFile(sink);
    ASSERT_GE(bytes.size(), 6u * 1024 * 4);
    for (size_t f = 0; f < 6 * 1024; ++f) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + 4 * f);
        ASSERT_EQ(int16_t((p[0] << 8) | p[1]), 0) << f;
        ASSERT_EQ(int16_t((p[2] << 8) | p[3]), 1000) << f;
    }
    delete player;
}

// A stereo sound taken into the store whole answers as its two channel files, and the sink's log
// says when each block is heard: the player's start plus the frames before the block, at the
// player's time of its first frame.
TEST_F(AudioServerTest, AStoreSoundsChannelsPlayAsChannelFilesAndTheSinkLogSaysWhenEachIsHeard) {
    testsupport::TempDir out;
    const std::string sink = (out / "sink.raw").string(), heard = (out / "heard.log").string();
    Server server({"--sink", sink, "--sink-log", heard, "--outputs", "2"});
    ASSERT_TRUE(server.ready());
    AiffSound both;
    both.channels = 2;
    both.rate = 48000;
    both.frames = 48000;
    // Frame f holds f % 1000 on the first channel and -1 - f % 1000 on the second, so the sign
    // tells them apart. They are played crossed over, channel 2 on output 0, so a channel sent to
    // the output of its own place would show.
    for (long f = 0; f < both.frames; ++f) {
        both.samples.push_back(int16_t(f % 1000));
        both.samples.push_back(int16_t(-1 - f % 1000));
    }
    ASSERT_EQ(AiffWrite((server.store() + "/take.aiff").c_str(), both), AIFF_OK);
    ASSERT_TRUE(Connect(server.host()));
    zozuvAudioManager = new zozuv_audio_manager;
    sound_player* player = zozuvAudioManager->new_player();
    // The play model opens a clip's channel files by name: the take has two, not three.
    sound_file* second = zozuvAudioManager->open_sf("take.2");
    ASSERT_NE(second, nullptr);
    EXPECT_DOUBLE_EQ(second->get_duration(), 1.0);
    delete second;
    EXPECT_EQ(zozuvAudioManager->open_sf("take.3"), nullptr);
    // Channel 2 of the take on output 0, channel 1 on output 1.
    ASSERT_TRUE(player->new_segment("take.2", 0, 10.0, 0.0, 1.0));
    ASSERT_TRUE(player->new_segment("take.1", 1, 10.0, 0.0, 1.0));
    // The two readings enclose the request. Comparing them with times from the server's log works
    // because steady_clock on one Linux machine reads the same clock in both processes.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(player->start(10.0), 0);
    const auto after = std::chrono::steady_clock::now();
    ASSERT_TRUE(Eventually([&] { return server.Lines("~ played").size() >= 6; }));
    player->stop();
    delete player;

    const std::string bytes = testsupport::ReadFile(sink);
    ASSERT_GE(bytes.size(), 6u * 1024 * 4);
    for (size_t f = 0; f < 6 * 1024; ++f) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + 4 * f);
        ASSERT_EQ(int16_t((p[0] << 8) | p[1]), int16_t(-1 - f % 1000)) << f;
        ASSERT_EQ(int16_t((p[2] << 8) | p[3]), int16_t(f % 1000)) << f;
    }
    std::istringstream lines(testsupport::ReadFile(heard));
    std::string head;
    ASSERT_TRUE(std::getline(lines, head));
    EXPECT_EQ(head, "sink channels 2");
    const auto ns = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    };
    int id = 0;
    double time = 0;
    long long at = 0, first = 0;
    int blocks = 0;
    // A log line gives an id, the player's time and the time heard in nanoseconds. Block 3 is
    // expected at player time 10 + 3 * 1024 / 48000 = 10.064, and 64000000 ns after the first
    // block.
    for (; lines >> id >> time >> at; ++blocks) {
        EXPECT_NEAR(time, 10.0 + blocks * 1024 / 48000.0, 1e-6) << blocks;
        if (!blocks) {
            // The player starts as the server takes the request: between its sending and its
            // answer.
            first = at;
            EXPECT_GE(at, ns(before));
            EXPECT_LE(at, ns(after));
        } else {
            EXPECT_NEAR(double(at - first), blocks * 1024 * 1e9 / 48000.0, 1.0) << blocks;
        }
    }
    EXPECT_GE(blocks, 6);
}

// Each source sample is its own index, so the take can be compared with the beginning of the
// source sample by sample. Waiting for a recorder time of 0.05 seconds means at least 0.05 * 8000
// = 400 frames. The record delay is what lets the time still read 0 right after the start.
TEST_F(AudioServerTest, TheRecorderTakesItsSourceIntoTheStore) {
    testsupport::TempDir in;
    const std::string source = (in / "source.aiff").string();
    AiffSound sound;
    sound.channels = 1;
    sound.rate = 8000;
    sound.frames = 8000;
    for (long i = 0; i < sound.frames; ++i)
        sound.samples.push_back(int16_t(i));
    ASSERT_EQ(AiffWrite(source.c_str(), sound), AIFF_OK);
    Server server({"--source", source, "--record-delay", "400"});
    ASSERT_TRUE(server.ready());
    ASSERT_TRUE(Connect(server.host()));
    zozuvAudioManager = new zozuv_audio_manager;
    sound_recorder* recorder = zozuvAudioManager->get_recorder();
    ASSERT_TRUE(recorder);
    long settings[8] = {};
    ASSERT_EQ(recorder->prepare_to_record("take", settings), 0);
    ASSERT_EQ(recorder->start(), 0);
    EXPECT_EQ(recorder->get_time(), 0.0); // the start delay
    ASSERT_TRUE(Eventually([&] { return recorder->get_time() >= 0.05; }));
    ASSERT_EQ(recorder->stop(), 0);
    AiffSound take;
    ASSERT_EQ(AiffRead((server.store() + "/take.aiff").c_str(), &take), AIFF_OK);
    EXPECT_GE(take.frames, 400);
    EXPECT_EQ(take.samples,
              AiffSamples(sound.samples.begin(), sound.samples.begin() + take.frames));
    // The take is one of the store's sound files now.
    sound_file_list list;
    EXPECT_EQ(list.get_nb_of_entry(), 1);
    // The list names the sound without the file's ending, which its path keeps.
    EXPECT_STREQ(list.get_entry(), "take");
    EXPECT_EQ(std::string(list.get_path_entry()), server.store() + "/take.aiff");
}

// A take is kept under the name the workstation gives the recorded clip: a recording name
// ending in its label (":AES_Capture", ":VTR_Capture") gets that label once more, and the clip's
// two channel files, the name's ".1" and ".2", are the take's channels; a name without a label
// stays as it is.
TEST_F(AudioServerTest, ATakeIsKeptUnderTheNameItsClipPlays) {
    testsupport::TempDir in;
    const std::string source = (in / "source.aiff").string();
    AiffSound sound;
    sound.channels = 2;
    sound.rate = 8000;
    sound.frames = 8000;
    for (long i = 0; i < sound.frames; ++i) {
        sound.samples.push_back(int16_t(i));
        sound.samples.push_back(int16_t(-1 - i));
    }
    ASSERT_EQ(AiffWrite(source.c_str(), sound), AIFF_OK);
    Server server({"--source", source});
    ASSERT_TRUE(server.ready());
    ASSERT_TRUE(Connect(server.host()));
    zozuvAudioManager = new zozuv_audio_manager;
    sound_recorder* recorder = zozuvAudioManager->get_recorder();
    ASSERT_TRUE(recorder);
    // Three takes go through the same recorder one after another. The files opened for the first
    // are Audio_Zozuv_7:AES_Capture:AES_Capture.1 and the same name with .2; for the third they
    // are take.1 and take.2.
    const struct {
        const char* prepared;
        const char* played;
    } cases[] = {
        {"Audio_Zozuv_7:AES_Capture", "Audio_Zozuv_7:AES_Capture:AES_Capture"},
        {"Audio_Zozuv_8:VTR_Capture", "Audio_Zozuv_8:VTR_Capture:VTR_Capture"},
        {"take", "take"},
    };
    for (const auto& c : cases) {
        long settings[8] = {1, 1};
        ASSERT_EQ(recorder->prepare_to_record(c.prepared, settings), 0) << c.prepared;
        ASSERT_EQ(recorder->start(), 0);
        ASSERT_TRUE(Eventually([&] { return recorder->get_time() >= 0.05; }));
        ASSERT_EQ(recorder->stop(), 0);
        const std::string played = c.played;
        for (const char* channel : {".1", ".2"}) {
            sound_file* f = zozuvAudioManager->open_sf((played + channel).c_str());
            EXPECT_NE(f, nullptr) << played + channel << " is not in the store";
            if (f) {
                EXPECT_GT(f->get_duration(), 0.0) << played + channel;
            }
            delete f;
        }
    }
}

// What the recorder records from: a tone on its input gives a take of that sine, as long as the
// recorder ran; with neither a source nor a tone nor a line the server keeps nothing, and its
// stop says so rather than leaving a name without a sound.
TEST_F(AudioServerTest, ATakeIsTheToneOnTheInputAndNothingWithoutAnInput) {
    // stopped is the answer expected of stop: 0 when the server has a tone to record, -1 when it
    // has no input. The recorder's time runs on in both cases, so the wait below ends either way.
    const struct {
        std::vector<std::string> options;
        long stopped;
    } cases[] = {{{"--tone", "440"}, 0}, {{}, -1}};
    for (const auto& c : cases) {
        Server server(c.options);
        ASSERT_TRUE(server.ready());
        ASSERT_TRUE(Connect(server.host()));
        zozuvAudioManager = new zozuv_audio_manager;
        sound_recorder* recorder = zozuvAudioManager->get_recorder();
        ASSERT_TRUE(recorder);
        long settings[8] = {1, 1};
        ASSERT_EQ(recorder->prepare_to_record("Audio_Zozuv_3:AES_Capture", settings), 0);
        ASSERT_EQ(recorder->start(), 0);
        ASSERT_TRUE(Eventually([&] { return recorder->get_time() >= 0.1; }));
        // Read before the stop, so it is a lower bound for the take's length: 0.1 seconds mean at
        // least 4800 frames.
        const double ran = recorder->get_time();
        EXPECT_EQ(recorder->stop(), c.stopped) << c.options.size();
        const std::string stored = server.store() + "/Audio_Zozuv_3:AES_Capture:AES_Capture.aiff";
        AiffSound take;
        if (c.stopped != 0) {
            EXPECT_FALSE(std::filesystem::exists(stored));
        } else {
            ASSERT_EQ(AiffRead(stored.c_str(), &take), AIFF_OK);
            EXPECT_EQ(take.channels, 2);
            EXPECT_GE(take.frames, long(ran * 48000));
            // 440 Hz: a zero crossing upwards every 48000 / 440 samples, both channels alike.
            int rising = 0;
            // Samples are interleaved in twos, so 2 * i - 2 and 2 * i are the first channel of
            // neighbouring frames. A take of 4800 frames should cross zero upwards 440 * 4800 /
            // 48000 = 44 times, within 2.
            for (long i = 1; i < take.frames; ++i) {
                rising += take.samples[size_t(2 * i - 2)] < 0 && take.samples[size_t(2 * i)] >= 0;
                ASSERT_EQ(take.samples[size_t(2 * i)], take.samples[size_t(2 * i + 1)]);
            }
            EXPECT_NEAR(rising, 440.0 * take.frames / 48000, 2);
        }
        // The server ends with this pass, so the client is dropped first, while its server still
        // runs.
        ResetClient();
    }
}

TEST_F(AudioServerTest, SoundsGoBetweenTheStoreAndTheHostVolume) {
    testsupport::TempDir host, mounted;
    AiffSound sound;
    sound.channels = 1;
    sound.rate = 8000;
    sound.frames = 3;
    sound.samples = {5, 6, 7};
    ASSERT_EQ(AiffWrite((host / "in.aiff").c_str(), sound), AIFF_OK);
    Server server({"--host-volume", host.path().string()});
    ASSERT_TRUE(server.ready());
    ASSERT_TRUE(Connect(server.host()));
    zozuvAudioManager = new zozuv_audio_manager;
    zozuv_audio_manager& m = *zozuvAudioManager;
    // The cases run in order and build on each other: the import makes taken and the copy makes
    // again. After the mount the same volume name, host, leads to the other directory, so
    // there.aiff lands in that one. The delete comes last, and the file of again must be missing
    // below.
    struct Case {
        const char* what;
        std::function<long()> call;
        long answer;
    } cases[] = {
        {"import from the host volume",
         [&] { return m.import_sound("host", "in.aiff", "", "taken"); }, 0},
        {"export to the host volume", [&] { return m.export_sound("taken", "host", "out.aiff"); },
         0},
        {"a copy in the store", [&] { return m.copy_sound("taken", "again", ""); }, 0},
        {"a name that leaves the volume",
         [&] { return m.import_sound("host", "../in.aiff", "", "x"); }, -1},
        {"an unknown volume", [&] { return m.export_sound("taken", "tape", "out.aiff"); }, -1},
        {"a sound the store does not hold",
         [&] { return m.export_sound("none", "host", "n.aiff"); }, -1},
        {"mount another directory", [&] { return m.unix_mount_volume(mounted.path().c_str()); }, 0},
        {"export there", [&] { return m.export_sound("again", "host", "there.aiff"); }, 0},
        {"delete from the store", [&] { return m.delete_sound("again", 0); }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.answer) << c.what;
    for (const std::string& file : {server.store() + "/taken.aiff", (host / "out.aiff").string(),
                                    (mounted / "there.aiff").string()}) {
        AiffSound back;
        ASSERT_EQ(AiffRead(file.c_str(), &back), AIFF_OK) << file;
        EXPECT_EQ(back.samples, sound.samples) << file;
    }
    EXPECT_NE(access((server.store() + "/again.aiff").c_str(), F_OK), 0);
    sound_volume_list volumes;
    ASSERT_EQ(volumes.get_nb_of_entries(), 3);
    EXPECT_STREQ(volumes.get_entry(0), "data");
    EXPECT_STREQ(volumes.get_entry(1), "host");
    EXPECT_STREQ(volumes.get_entry(2), "spare");
}

// Faults can be set while the server runs, not just by its options. refuse 12 strikes the
// new_player that follows, and fault unknown, given without a method, strikes the next call. A
// fault name the server does not know is answered with an error line.
TEST_F(AudioServerTest, FaultsCanBeArmedThroughTheControlSocket) {
    testsupport::TempDir dir;
    const std::string path = (dir / "control").string();
    Server server({"--control", path});
    ASSERT_TRUE(server.ready());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where = {};
    where.sun_family = AF_UNIX;
    std::snprintf(where.sun_path, sizeof where.sun_path, "%s", path.c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    // Sends one line and reads the answer byte by byte up to the newline, so nothing of a later
    // answer is taken along. Waiting for the answer also means the server has handled the line
    // before the client's next call.
    auto say = [&](const std::string& line) {
        EXPECT_EQ(write(fd, (line + "\n").data(), line.size() + 1), ssize_t(line.size() + 1));
        std::string answer;
        char c;
        while (read(fd, &c, 1) == 1 && c != '\n')
            answer += c;
        return answer;
    };
    ASSERT_TRUE(Connect(server.host()));
    zozuvAudioManager = new zozuv_audio_manager;
    EXPECT_EQ(say("refuse 12"), "ok");
    EXPECT_EQ(zozuvAudioManager->new_player(), nullptr);
    EXPECT_EQ(say("fault nothing"), "error unknown fault nothing");
    EXPECT_EQ(say("fault unknown"), "ok");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Raised([] { zozuvAudioManager->configure_audio_io(); }), ZOZUV_ERROR_CONNECTION);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unsynchronysed protocol\n");
    close(fd);
}

// Faults of the server or the transport: a numbered error with the reason, the connection
// marked failed, and the program goes on (a later connection works).
TEST_F(AudioServerTest, AMisbehavingServerGivesANumberedErrorAndAFailedConnection) {
    // block chooses the transport, and reason is a piece of the error text expected. Most faults
    // are tied to method 1, the call under test, so that connecting and making the manager still
    // work; the string case is tied to method 701, which the calls on the file list reach.
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool block;
        const char* reason;
    } cases[] = {
        {"silence", {"--fault", "silence@m1"}, false, "no reply header within"},
        {"silence on the block", {"--fault", "silence@m1"}, true, "no answer within"},
        {"reply cut short", {"--fault", "cut:12@m1"}, false, "in the middle of reply"},
        {"dropped in the middle", {"--fault", "drop@m1"}, false, "in the middle of reply"},
        {"129 cells", {"--fault", "long@m1"}, false, "reply header of 129 cells"},
        {"129 cells on the block", {"--fault", "long@m1"}, true, "reply header of 129 cells"},
        {"string count past the reply", {"--fault", "strcount@m701"}, false, "runs past the reply"},
    };
    // Kept short because the silent cases have to wait it out.
    zozuvReplyTimeoutMs = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetClient();
        Server server(c.options);
        ASSERT_TRUE(server.ready());
        ASSERT_TRUE(Connect(c.block ? "" : server.host()));
        zozuvAudioManager = new zozuv_audio_manager;
        sound_file_list* list =
            std::string(c.what).find("string") != std::string::npos ? new sound_file_list : nullptr;
        const int raised = Raised([&] {
            if (list)
                list->get_nb_of_entry(), list->get_entry();
            else
                zozuvAudioManager->configure_audio_io();
        });
        EXPECT_EQ(raised, ZOZUV_ERROR_CONNECTION);
        EXPECT_NE(std::string(ErrorLastText()).find(c.reason), std::string::npos)
            << ErrorLastText();
        EXPECT_TRUE(p_zozuv_msg->failed());
        // Later calls raise at once, destructors send nothing and do not raise.
        EXPECT_EQ(Raised([] { zozuvAudioManager->get_preroll(); }), ZOZUV_ERROR_CONNECTION);
        delete list;
        testing::internal::CaptureStdout();
        // Deleting the manager drops the message object even on a failed connection, which leaves
        // the next case free to connect. What it prints is captured and not compared.
        delete zozuvAudioManager;
        zozuvAudioManager = nullptr;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(p_zozuv_msg, nullptr);
    }
}

// Covers two failures before any message is sent: a host name that cannot be resolved, since the
// .invalid ending is reserved for that, and an address whose server was just stopped. Both leave
// no message object and a reason in zozuvConnectFailure.
TEST_F(AudioServerTest, AServerThatCannotBeReachedIsAFailedConnection) {
    Server gone;
    ASSERT_TRUE(gone.ready());
    const std::string refused = gone.host();
    gone.Stop();
    struct Case {
        std::string host;
        const char* line;
    } cases[] = {
        {"no-such-host.invalid", "no-such-host.invalid: unknow host\n"},
        {refused, "unable to establish a connection\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Connect(c.host));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
        EXPECT_NE(printed.find("unable to obtain a valid socket\n"), std::string::npos);
        EXPECT_EQ(p_zozuv_msg, nullptr);
        EXPECT_FALSE(zozuvConnectFailure().empty());
    }
}

// SIGKILL gives the server no chance to say that it is leaving, so the client must notice the
// death by itself. The timeout is raised to 5 seconds while the error has to come within 2, which
// shows that the wait is not ended by the timeout.
TEST_F(AudioServerTest, ASharedBlockWhoseServerDiedFailsAtOnce) {
    Server server;
    ASSERT_TRUE(server.ready());
    ASSERT_TRUE(Connect(""));
    zozuvAudioManager = new zozuv_audio_manager;
    ASSERT_FALSE(p_zozuv_msg->failed());
    server.Stop(SIGKILL);
    zozuvReplyTimeoutMs = 5000;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Raised([] { zozuvAudioManager->configure_audio_io(); }), ZOZUV_ERROR_CONNECTION);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_NE(std::string(ErrorLastText()).find("has gone"), std::string::npos) << ErrorLastText();
}

// Mode 0600 leaves the exchange file to its owner alone. The server stops first and the file must
// remain for the client; deleting the message object gives up the client's side. Its absence is
// checked after the inner block, when the Server object is gone as well.
TEST_F(AudioServerTest, TheBlockIsPrivateAndGoesWithTheLastSide) {
    const std::string path = run_.path() / "audioserver.exchange";
    {
        Server server;
        ASSERT_TRUE(server.ready());
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_TRUE(Connect(""));
        server.Stop();
        EXPECT_EQ(access(path.c_str(), F_OK), 0); // the client still holds it
        delete p_zozuv_msg;
        // Cleared by hand, or the global would still point to the deleted object when TearDown
        // runs.
        p_zozuv_msg = nullptr;
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// Requests with one byte changed: 101, and the log says what was wrong.
TEST_F(AudioServerTest, EveryMalformedRequestIsRefusedWithItsReason) {
    Server server;
    ASSERT_TRUE(server.ready());
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(server.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Sends raw bytes and answers the acknowledgement. A reply's first byte counts its 8-byte
    // cells, header included, and its last cell holds the acknowledgement, high byte first: 100
    // for accepted, 101 for refused. A reply of a header alone gives -1. MSG_WAITALL is needed
    // because a stream may deliver a reply in parts.
    auto exchange = [&](const std::vector<uint8_t>& request) {
        EXPECT_EQ(write(fd, request.data(), request.size()), ssize_t(request.size()));
        uint8_t header[8];
        EXPECT_EQ(recv(fd, header, 8, MSG_WAITALL), 8);
        std::vector<uint8_t> rest(size_t(header[0]) * 8 - 8);
        if (!rest.empty()) {
            EXPECT_EQ(recv(fd, rest.data(), rest.size(), MSG_WAITALL), ssize_t(rest.size()));
        }
        return rest.empty() ? -1 : (rest[rest.size() - 8] << 8) | rest[rest.size() - 7];
    };
    // Object 1 has to exist first, because the requests below are calls on it.
    ASSERT_EQ(exchange(Request({S(1), S(1), S(1)})), 100); // the manager, id 1
    const std::vector<uint8_t> configure = Request({S(2), S(1), S(1), S(1)});
    const std::vector<uint8_t> open = Request({S(2), S(1), S(1), S(13), S(2), T("a.aiff")});
    // byte is 8 times the cell plus the place within it. A short lies in a cell's first two bytes,
    // high byte first, so 8 * 2 + 1 is the low byte of the class. configure is 40 bytes long: 32
    // leaves a cell over, 48 promises one too many, and 41 is no multiple of 8.
    struct Case {
        const char* what;
        std::vector<uint8_t> base;
        size_t byte;
        uint8_t value;
        const char* reason;
    } cases[] = {
        {"header byte short of the cells", configure, 0, 32, "cells follow"},
        {"header byte past the cells", configure, 0, 48, "fewer came"},
        {"header not whole cells", configure, 0, 41, "not a whole number of cells"},
        {"unknown class code", configure, 8 * 2 + 1, 11, "unknown class code 11"},
        {"class code of another object", configure, 8 * 2 + 1, 2, "not 2"},
        {"unknown method code", configure, 8 * 4 + 1, 7, "has no method 7"},
        {"object never made", configure, 8 * 3 + 1, 9, "object 9 was never made"},
        {"short with a stray byte", configure, 8 * 4 + 5, 1, "is not a short"},
        {"string count past the message", open, 8 * 6 + 1, 9, "runs past the message"},
        {"string count short of the text", open, 8 * 6 + 1, 0, "string count of 0"},
        {"unknown request kind", configure, 8 + 1, 7, "unknown request kind 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from an unchanged copy, so a case differs from an accepted form in its one byte.
        std::vector<uint8_t> request = c.base;
        request[c.byte] = c.value;
        const size_t refusals = server.Lines("! ").size();
        EXPECT_EQ(exchange(request), 101);
        const auto lines = server.Lines("! ");
        ASSERT_EQ(lines.size(), refusals + 1);
        EXPECT_NE(lines.back().find(c.reason), std::string::npos) << lines.back();
    }
    EXPECT_EQ(exchange(configure), 100); // the connection still serves
    close(fd);
}

} // namespace
