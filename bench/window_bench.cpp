// window_bench [FINDINGS]: time from pressing OK to the memo showing a
// report of that many findings (100,000 unless given), painted, on the
// platform Qt was started on (offscreen in the benchmark).
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "my_form.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const long findings = argc > 1 ? std::atol(argv[1]) : 100000;
  char path[] = "/tmp/ahk-window-bench-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return 1;
  ::close(fd);
  {
    std::ofstream script(path, std::ios::binary);
    for (long i = 0; i < findings; ++i) script << "    total = total + " << i << "\r\n";
  }

  TMyForm form;
  form.showMessage = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
  form.resize(1300, 720);
  form.show();
  QApplication::processEvents();
  form.TNome->setText(path);

  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    form.bOK->click();
    form.MSaida->repaint();
    QApplication::processEvents();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  std::printf("%.0f\n", best);
  std::fprintf(stderr, "memo lines: %d\n", form.MSaida->blockCount());
  std::remove(path);
  return 0;
}
