<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MainWindow</name>
    <message numerus="yes">
        <source>%Ln file(s)</source>
        <translation>
            <numerusform>%Ln file</numerusform>
            <numerusform>%Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln folder(s)</source>
        <translation>
            <numerusform>%Ln folder</numerusform>
            <numerusform>%Ln folders</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>First the run finishes %Ln rename(s) that an interrupted run left half done.</source>
        <translation>
            <numerusform>First the run finishes %Ln rename that an interrupted run left half done.</numerusform>
            <numerusform>First the run finishes %Ln renames that an interrupted run left half done.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Session</name>
    <message numerus="yes">
        <source>%Ln name(s) renamed</source>
        <translation>
            <numerusform>%Ln name was renamed</numerusform>
            <numerusform>%Ln names were renamed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln left to change</source>
        <translation>
            <numerusform>%Ln was left to change</numerusform>
            <numerusform>%Ln were left to change</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln name(s) renamed.</source>
        <translation>
            <numerusform>%Ln name was renamed.</numerusform>
            <numerusform>%Ln names were renamed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln name(s) needed no change.</source>
        <translation>
            <numerusform>%Ln name needed no change.</numerusform>
            <numerusform>%Ln names needed no change.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n name(s) could not be changed.</source>
        <translation>
            <numerusform>%n name could not be changed.</numerusform>
            <numerusform>%n names could not be changed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n name(s) could not be given back: the run is partly undone, and the next undo tries them again.</source>
        <translation>
            <numerusform>%n name could not be given back: the run is partly undone, and the next undo tries it again.</numerusform>
            <numerusform>%n names could not be given back: the run is partly undone, and the next undo tries them again.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln name(s) cannot be changed.</source>
        <translation>
            <numerusform>%Ln name cannot be changed.</numerusform>
            <numerusform>%Ln names cannot be changed.</numerusform>
        </translation>
    </message>
</context>
</TS>
