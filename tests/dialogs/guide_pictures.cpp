// Writes the guide's picture files, the plug-in's own drawings, into a folder:
//   QT_QPA_PLATFORM=offscreen build/<dir>/bin/guide_pictures data/资源文件
// 8-bit colour keeps the files small; the same drawing serves as the built-in fallback.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <cstdio>

#include "dialogs/GuidePictures.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString::fromUtf8("data/资源文件");
    QDir().mkpath(folder);
    int failed = 0;
    for (int id : {int(kBitmapWelcome), 1110, 1111, 1112, 1113, 1114, 1115, int(kBitmapGuide7)}) {
        const QImage picture = GuideBitmap(id).toImage().convertToFormat(
            QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        const QString path = folder + "/" + QString::fromUtf8(GuidePictureFile(id));
        if (!picture.save(path, "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failed;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    }
    return failed ? 1 : 0;
}
