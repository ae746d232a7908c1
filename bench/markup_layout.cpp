// Bubble texts: lay out 1,000 chat texts of mixed markup (faces, links, mentions, bare
// addresses, Chinese and Latin text of several lengths) in the emoticon label at bubble width,
// against a plain QTextLayout of the same strings wrapped at the same width. Each iteration is
// all 1,000 texts; the label is reused as a bubble cell reuses it. Prints the ratio.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/PNEmotionHelper.h"
#include "support/BenchProgram.h"
#include "features/InputBar/PNEmotionView.h"

namespace {

constexpr int kTexts = 1000;
constexpr double kBubbleWidth = 220;

const std::vector<QString>& bubbleTexts() {
    static const std::vector<QString> all = [] {
        const QStringList words = PNEmotionHelper::faceWords();
        const QStringList pieces = {
            QStringLiteral("好的，明天见"),
            QStringLiteral("关于明天上午九点在三楼会议室召开的季度工作会议，请各位提前准备好本部门的工作总结"),
            QStringLiteral("Please bring the printed report"),
            QStringLiteral("[@张伟@] 你看一下"),
            QStringLiteral("[#会议纪要::http://docs.example.com/minutes/42#]"),
            QStringLiteral("详见 www.example.com/a/b?c=1 谢谢"),
        };
        std::vector<QString> v;
        v.reserve(kTexts);
        for (int i = 0; i < kTexts; ++i) {
            QString t;
            for (int k = 0; k <= i % 4; ++k) {
                t += pieces[(i + k * 3) % pieces.size()];
                t += words[(i * 7 + k) % words.size()];
            }
            t += QString::number(i);
            v.push_back(t);
        }
        return v;
    }();
    return all;
}

QFont bubbleFont() {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(15);
    return f;
}

double layoutPlain(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(opt);
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kBubbleWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

void BM_PlainTextLayout(benchmark::State& state) {
    const QFont font = bubbleFont();
    for (auto _ : state) {
        double h = 0;
        for (const QString& t : bubbleTexts()) h += layoutPlain(t, font);
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}

void BM_EmotionLabelLayout(benchmark::State& state) {
    PNEmotionView label;
    label.setMatchLink(true);
    label.setAtTextColor(QColor(220, 20, 60));
    label.setFont(bubbleFont());
    label.setCharWrapping(true);
    label.setNumberOfLines(0);
    for (auto _ : state) {
        double h = 0;
        for (const QString& t : bubbleTexts()) {
            label.resize(int(kBubbleWidth), 10);
            label.setText(t);
            label.sizeToFit();
            h += label.height();
        }
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}

// Both in one run, so that the ratio compares like with like on a shared machine.
void printRatio() {
    const QFont font = bubbleFont();
    PNEmotionView label;
    label.setMatchLink(true);
    label.setAtTextColor(QColor(220, 20, 60));
    label.setFont(font);
    label.setCharWrapping(true);
    label.setNumberOfLines(0);
    // Rounds alternate between the two and each keeps its fastest, so that a burst of load on
    // the shared machine does not land on one side only.
    auto once = [](auto&& body) {
        QElapsedTimer t;
        t.start();
        body();
        return t.nsecsElapsed() / 1e6;
    };
    auto plainRound = [&] {
        for (const QString& s : bubbleTexts()) layoutPlain(s, font);
    };
    auto emotionRound = [&] {
        for (const QString& s : bubbleTexts()) {
            label.resize(int(kBubbleWidth), 10);
            label.setText(s);
            label.sizeToFit();
        }
    };
    double plain = 1e18, emotion = 1e18;
    for (int round = 0; round < 9; ++round) {
        plain = std::min(plain, once(plainRound));
        emotion = std::min(emotion, once(emotionRound));
    }
    std::printf("1000 bubble texts: plain QTextLayout %.1f ms, emoticon label %.1f ms, ratio %.2f\n", plain, emotion,
                emotion / plain);
}

}  // namespace

BENCHMARK(BM_PlainTextLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmotionLabelLayout)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    PNEmotionHelper::registerPictures();
    benchsupport::runBenchmarks(argc, argv);
    printRatio();
    return 0;
}
