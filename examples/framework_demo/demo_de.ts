<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context><name>FwMainWindowBase</name>
<message><source>&amp;File</source><translation>&amp;Datei</translation></message>
<message><source>E&amp;xit</source><translation>&amp;Beenden</translation></message>
<message><source>&amp;Tools</source><translation>E&amp;xtras</translation></message>
<message><source>S&amp;kin</source><translation>&amp;Oberfläche</translation></message>
<message><source>&amp;Language</source><translation>&amp;Sprache</translation></message>
<message><source>&amp;Help</source><translation>&amp;Hilfe</translation></message>
<message><source>Online Help</source><translation>Online-Hilfe</translation></message>
<message><source>&amp;Support</source><translation>&amp;Kundendienst</translation></message>
<message><source>&amp;Home Page</source><translation>&amp;Startseite</translation></message>
<message><source>&amp;Product Page</source><translation>&amp;Produktseite</translation></message>
<message><source>&amp;About...</source><translation>&amp;Über...</translation></message>
</context>
<context><name>DemoWindow</name>
<message><source>A skinned main window with the framework&apos;s standard menus.</source><translation>Ein Hauptfenster mit Oberfläche und den Standardmenüs des Frameworks.</translation></message>
</context>
</TS>
