<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context><name>DemoWindow</name>
<message><source>A skinned main window with the framework&apos;s standard menus.</source><translation>A skinned main window with the framework&apos;s standard menus.</translation></message>
</context>
</TS>
