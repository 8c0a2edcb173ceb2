// Another process writing a settings file: sets each "key=value" argument and removes
// each "-key" argument in the INI file named first, then exits 0 once the file is written.
#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    QSettings settings(args.at(1), QSettings::IniFormat);
    for (const QString& arg : args.mid(2)) {
        if (arg.startsWith(QLatin1Char('-'))) {
            settings.remove(arg.mid(1));
            continue;
        }
        const int equals = arg.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return 2;
        settings.setValue(arg.left(equals), arg.mid(equals + 1));
    }
    settings.sync();
    return settings.status() == QSettings::NoError ? 0 : 1;
}
