#include "FakeService.h"

#include "FixtureData.h"

namespace {

const QString gate = QStringLiteral("probe");

} // namespace

FakeService::FakeService(const FakeProgram &program)
    : m_program(program)
{
    m_program.setBehaviour(QStringLiteral(R"sh(case "$1" in
--discover)
  if [ -e "$0.hold" ]; then gate probe; fi
  if [ -e "$0.answer-$2" ]; then echo 'Asking the radio'; cat "$0.answer-$2"; printf '\n\n'; exit 0; fi
  echo "No radio answers at $2"; exit 1 ;;
--scan)
  echo "$$" > "$0.scan-pid"
  if [ -e "$0.scan" ]; then source "$0.scan"; fi
  exit 0 ;;
--config)
  if [ -e "$0.import-sleeps" ]; then sleep "$(cat "$0.import-sleeps")"; fi
  cp "$4" "$0.imported"
  if [ -e "$0.import-says" ]; then cat "$0.import-says"; exit 3; fi ;;
esac)sh"));
}

FakeService::~FakeService()
{
    releaseProbes();
}

void FakeService::answer(const QString &address, const QString &details) const
{
    writeFile(m_program.path() + QStringLiteral(".answer-") + address,
        *platform::writeJson(parsedObject(details.toUtf8()), platform::JsonLayout::Compact));
}

void FakeService::failImports(const QString &output) const
{
    writeFile(m_program.path() + QStringLiteral(".import-says"), output.toUtf8());
}

void FakeService::slowImports(int seconds) const
{
    writeFile(m_program.path() + QStringLiteral(".import-sleeps"), QByteArray::number(seconds));
}

void FakeService::scanRuns(const QString &bash) const
{
    writeFile(m_program.path() + QStringLiteral(".scan"), bash.toUtf8() + '\n');
}

qint64 FakeService::scanProcessId() const
{
    return readFile(m_program.path() + QStringLiteral(".scan-pid")).trimmed().toLongLong();
}

void FakeService::holdProbes() const
{
    writeFile(m_program.path() + QStringLiteral(".hold"), {});
}

bool FakeService::probeHeld() const
{
    return m_program.waitingAt(gate);
}

void FakeService::releaseProbes() const
{
    m_program.open(gate);
}

QList<QStringList> FakeService::runs(const QString &job) const
{
    QList<QStringList> result;
    for (const QStringList &call : m_program.calls())
        if (call.contains(job))
            result.append(call);
    return result;
}

QStringList FakeService::probedAddresses() const
{
    QStringList addresses;
    for (const QStringList &call : runs(QStringLiteral("--discover")))
        addresses.append(call.value(1));
    return addresses;
}

QByteArray FakeService::imported() const
{
    return readFile(m_program.path() + QStringLiteral(".imported"));
}
