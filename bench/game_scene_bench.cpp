// The game scenes through the whole engine on the Direct3D layer (640x480x32, EGL, a fixed 1/30 s
// a frame), beside a plain GL replay of the same frames' draw calls as the layer made them (one
// frame in 15 of a pass recorded at the device): the layer's own textures and programs, a
// sampler made up front for each sampling the calls used (the layer sets its stage samplers
// anew between calls), the GL state each call drew with, the vertices streamed into a buffer,
// each frame cleared first and flushed at its end as the engine's headless present does. Both
// sides cover whole passes (the engine every frame of one, the replay every recorded frame),
// alternating, so that both see the same mix of views and the same load on the machine. The
// ratio tells what the engine's frame costs on top of the GL work the frame needs: scene
// runtime, geometry on the processor, execute buffers and the layer's state tracking; the split
// under it parts the engine thread's processor time into the geometry plug-in's, the GL
// implementation's and the engine's own.

#include "SpeedTestRig.h"

#include "quarzel_tests/Element_GameScene1.h"
#include "quarzel_tests/Element_GameScene2.h"
#include "quarzel_tests/GameTestFactories.h"

#include "dx6/DrawRecorder.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr float kFrameSeconds = 1.0f / 30.0f;
constexpr unsigned kRecordEvery = 15;
constexpr unsigned kReplayRounds = 3;  // the recorded frames are few: each is replayed this often

using Frame = std::vector<dx6::RecordedDraw>;

EngineRig& rig()
{
    static EngineRig r;
    return r;
}

// The game loaded at the fixed frame time, title and swap off.
template <class Game>
std::unique_ptr<Game> loadGame(Game* (*factory)())
{
    rig();
    std::unique_ptr<Game> game(factory());
    game->setTitleScreen(false);
    game->setFixedFrameDelta(kFrameSeconds);
    game->init();
    return game;
}

// One pass of the game with every 15th frame's draw calls recorded.
std::vector<Frame> recordPass(GameSceneElement& game)
{
    std::vector<Frame> frames;
    Frame current;
    unsigned frame = 0;
    game.restart();
    bool ended = false;
    while (!ended) {
        const bool recording = frame++ % kRecordEvery == 0;
        if (recording)
            dx6::setDrawRecorder([&current](dx6::RecordedDraw&& draw) { current.push_back(std::move(draw)); });
        ended = game.step();
        dx6::setDrawRecorder({});
        if (recording)
            frames.push_back(std::move(current));
        current.clear();
    }
    game.restart();
    return frames;
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Frames a second over one whole pass of the game from its start, and the processor time this
// thread took for a frame of those the replay has. A sampler given samples every frame of the
// pass: fifteen times the samples of the recorded frames, and the same mix of views.
FrameTimes enginePass(GameSceneElement& game, CodeSampler* sampler = nullptr)
{
    game.restart();
    glFinish();
    if (sampler)
        sampler->resume();
    const Clock::time_point start = Clock::now();
    unsigned frames = 0, replayed = 0;
    ThreadTimes processor;
    bool ended = false;
    while (!ended) {
        if (frames++ % kRecordEvery != 0) {
            ended = game.step();
            continue;
        }
        const ThreadTimes processorStart = threadTimes();
        ended = game.step();
        processor += threadTimes() - processorStart;
        ++replayed;
    }
    glFinish();
    if (sampler)
        sampler->pause();
    return {1000.0 * frames / millisecondsSince(start), processor / replayed};
}

class Replay {
public:
    explicit Replay(const std::vector<Frame>& frames)
    {
        glGenVertexArrays(1, &m_vertexArray);
        glGenBuffers(1, &m_vertices);
        glGenBuffers(1, &m_indices);
        m_samplers[dx6::RecordedSampling{}] = 0;  // a unit without a sampler
        for (const Frame& frame : frames)
            for (const dx6::RecordedDraw& d : frame)
                for (const dx6::RecordedSampling& sampling : d.sampling)
                    if (!m_samplers.contains(sampling))
                        m_samplers[sampling] = makeSampler(sampling);
    }
    ~Replay()
    {
        for (const auto& [sampling, sampler] : m_samplers)
            if (sampler)
                glDeleteSamplers(1, &sampler);
        glDeleteBuffers(1, &m_indices);
        glDeleteBuffers(1, &m_vertices);
        glDeleteVertexArrays(1, &m_vertexArray);
    }

    void frame(const Frame& draws)
    {
        glBindVertexArray(m_vertexArray);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const dx6::RecordedDraw& d : draws)
            draw(d);
        glFlush();
    }

private:
    void draw(const dx6::RecordedDraw& d)
    {
        glUseProgram(d.program);
        if (d.blend) {
            glEnable(GL_BLEND);
            glBlendFunc(static_cast<GLenum>(d.blendSource), static_cast<GLenum>(d.blendDestination));
        } else {
            glDisable(GL_BLEND);
        }
        d.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthFunc(static_cast<GLenum>(d.depthFunction));
        glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
        d.depthClamp ? glEnable(GL_DEPTH_CLAMP) : glDisable(GL_DEPTH_CLAMP);
        d.cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        glCullFace(static_cast<GLenum>(d.cullFace));
        for (int unit = 0; unit < dx6::RecordedDraw::UNITS; ++unit) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, d.textures[unit]);
            glBindSampler(static_cast<GLuint>(unit), m_samplers.at(d.sampling[unit]));
        }
        glBindBuffer(GL_ARRAY_BUFFER, m_vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size()), d.vertices.data(), GL_STREAM_DRAW);
        layout(d);
        if (d.indices.empty()) {
            glDrawArrays(d.mode, 0, static_cast<GLsizei>(d.vertices.size() / d.stride));
            return;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * 2), d.indices.data(),
                     GL_STREAM_DRAW);
        // With the range the indices reach, as the layer draws: the recorded vertices are exactly those.
        glDrawRangeElements(d.mode, 0, static_cast<GLuint>(d.vertices.size() / d.stride - 1),
                            static_cast<GLsizei>(d.indices.size()), GL_UNSIGNED_SHORT, nullptr);
    }

    static GLuint makeSampler(const dx6::RecordedSampling& s)
    {
        GLuint sampler = 0;
        glGenSamplers(1, &sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, s.minFilter);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s.magFilter);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, s.wrapS);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, s.wrapT);
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, s.lodBias);
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, s.minLod);
        if (s.maxAnisotropy > 1.0f)
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, s.maxAnisotropy);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, s.border);
        return sampler;
    }

    static void layout(const dx6::RecordedDraw& d)
    {
        const auto stride = static_cast<GLsizei>(d.stride);
        uintptr_t offset = 0;
        const auto at = [&offset] { return reinterpret_cast<const void*>(offset); };
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, at());
        offset += 16;
        for (GLuint colour : {1u, 2u}) {
            const bool present = colour == 1 ? d.diffuse : d.specular;
            if (present) {
                glEnableVertexAttribArray(colour);
                glVertexAttribPointer(colour, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at());
                offset += 4;
            } else {
                glDisableVertexAttribArray(colour);
            }
        }
        for (GLuint set = 0; set < 8; ++set) {
            if (set < d.coordinateSets) {
                glEnableVertexAttribArray(3 + set);
                glVertexAttribPointer(3 + set, 2, GL_FLOAT, GL_FALSE, stride, at());
                offset += 8;
            } else {
                glDisableVertexAttribArray(3 + set);
            }
        }
    }

    GLuint m_vertexArray = 0, m_vertices = 0, m_indices = 0;
    std::map<dx6::RecordedSampling, GLuint> m_samplers;
};

// Frames a second replaying every recorded frame kReplayRounds times, and the processor time
// a frame took on this thread.
FrameTimes replayPass(Replay& replay, const std::vector<Frame>& frames)
{
    glFinish();
    const ThreadTimes processorStart = threadTimes();
    const Clock::time_point start = Clock::now();
    for (unsigned round = 0; round < kReplayRounds; ++round)
        for (const Frame& frame : frames)
            replay.frame(frame);
    glFinish();
    const double replayed = kReplayRounds * static_cast<double>(frames.size());
    return {1000.0 * replayed / millisecondsSince(start), (threadTimes() - processorStart) / replayed};
}

void measure(const char* code, GameSceneElement& game, CodeSampler& sampler)
{
    const std::vector<Frame> frames = recordPass(game);
    size_t draws = 0;
    for (const Frame& frame : frames)
        draws += frame.size();
    std::printf("%s: %zu frames recorded, %.1f draws a frame\n", code, frames.size(),
                static_cast<double>(draws) / static_cast<double>(frames.size()));
    Replay replay(frames);
    Pair pair;
    ProcessorPair processor;
    for (int r = 0; r < Pair::N; ++r) {
        const FrameTimes engine = enginePass(game), plain = replayPass(replay, frames);
        pair.test[r] = engine.rate;
        processor.engine[r] = engine.processor;
        pair.plain[r] = plain.rate;
        processor.replay[r] = plain.processor;
    }
    const double engineRate = Pair::median(pair.test);
    reportRatio(code, "frames/s", engineRate, Pair::median(pair.plain), 0.85);
    // A pass of its own, outside the ratio: the sampling costs the thread a little.
    sampler.reset();
    enginePass(game, &sampler);
    reportSplit(code, frameSplit(1.0 / engineRate, processor.engineMedian(), sampler, processor.replayMedian()));
}

}  // namespace

int main()
{
    rig();
    printRunHeader(Pair::N);
    std::printf("%-8s %14s %14s\n", "scene", "engine", "plain GL");
    CodeSampler sampler("qe_cpu_");
    const std::unique_ptr<Element_GameScene1> race = loadGame(newGameScene1);
    measure("GS1", *race, sampler);
    const std::unique_ptr<Element_GameScene2> walk = loadGame(newGameScene2);
    measure("GS2", *walk, sampler);
    return 0;
}
