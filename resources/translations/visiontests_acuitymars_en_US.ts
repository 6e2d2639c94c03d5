<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AcuityDlg</name>
    <message>
        <source>Right Eye</source>
        <translation>Right Eye</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>Live result</source>
        <translation>Live result</translation>
    </message>
    <message>
        <source>Can't
See</source>
        <translation>Can't
See</translation>
    </message>
    <message>
        <source>Left Eye</source>
        <translation>Left Eye</translation>
    </message>
    <message>
        <source>Observation distance: 2 m</source>
        <translation>Observation distance: 2 m</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>Return</translation>
    </message>
    <message>
        <source>All results saved</source>
        <translation>All results saved</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Sex</source>
        <translation>Sex</translation>
    </message>
    <message>
        <source>Birth Date</source>
        <translation>Birth Date</translation>
    </message>
    <message>
        <source>Test Time</source>
        <translation>Test Time</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Search name / date</source>
        <translation>Search name / date</translation>
    </message>
    <message>
        <source>Right Eye: %1</source>
        <translation>Right Eye: %1</translation>
    </message>
    <message>
        <source>Left Eye: %1</source>
        <translation>Left Eye: %1</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>Birth date</translation>
    </message>
    <message>
        <source>Test date</source>
        <translation>Test date</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>(no name)</translation>
    </message>
    <message>
        <source>L %1  R %2</source>
        <translation>L %1  R %2</translation>
    </message>
    <message>
        <source>No records</source>
        <translation>No records</translation>
    </message>
    <message>
        <source>%1 / %2 records</source>
        <translation>%1 / %2 records</translation>
    </message>
    <message>
        <source>%1 matching records</source>
        <translation>%1 matching records</translation>
    </message>
    <message>
        <source>Delete Records</source>
        <translation>Delete Records</translation>
    </message>
    <message>
        <source>Please select records to delete.</source>
        <translation>Please select records to delete.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Delete the selected %1 record(s)?</source>
        <translation>Delete the selected %1 record(s)?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>%1 - %2/%3</source>
        <translation>%1 - %2/%3</translation>
    </message>
    <message>
        <source>&lt;0.1</source>
        <translation>&lt;0.1</translation>
    </message>
    <message>
        <source>Test result</source>
        <translation>Test result</translation>
    </message>
</context>
<context>
    <name>MarsDlg</name>
    <message>
        <source>Right Eye</source>
        <translation>Right Eye</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>Live result</source>
        <translation>Live result</translation>
    </message>
    <message>
        <source>Can't
See</source>
        <translation>Can't
See</translation>
    </message>
    <message>
        <source>Left Eye</source>
        <translation>Left Eye</translation>
    </message>
    <message>
        <source>Observation distance: 2 m</source>
        <translation>Observation distance: 2 m</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>Return</translation>
    </message>
    <message>
        <source>All results saved</source>
        <translation>All results saved</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Sex</source>
        <translation>Sex</translation>
    </message>
    <message>
        <source>Birth Date</source>
        <translation>Birth Date</translation>
    </message>
    <message>
        <source>Test Time</source>
        <translation>Test Time</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Search name / date</source>
        <translation>Search name / date</translation>
    </message>
    <message>
        <source>Right Eye: %1</source>
        <translation>Right Eye: %1</translation>
    </message>
    <message>
        <source>Left Eye: %1</source>
        <translation>Left Eye: %1</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>Birth date</translation>
    </message>
    <message>
        <source>Test date</source>
        <translation>Test date</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>(no name)</translation>
    </message>
    <message>
        <source>L %1  R %2</source>
        <translation>L %1  R %2</translation>
    </message>
    <message>
        <source>No records</source>
        <translation>No records</translation>
    </message>
    <message>
        <source>%1 / %2 records</source>
        <translation>%1 / %2 records</translation>
    </message>
    <message>
        <source>%1 matching records</source>
        <translation>%1 matching records</translation>
    </message>
    <message>
        <source>Delete Records</source>
        <translation>Delete Records</translation>
    </message>
    <message>
        <source>Please select records to delete.</source>
        <translation>Please select records to delete.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Delete the selected %1 record(s)?</source>
        <translation>Delete the selected %1 record(s)?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Mars Contrast Sensitivity Test</source>
        <translation>Mars Contrast Sensitivity Test</translation>
    </message>
    <message>
        <source>logCS</source>
        <translation>logCS</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>7</source>
        <translation>7</translation>
    </message>
    <message>
        <source>8</source>
        <translation>8</translation>
    </message>
    <message>
        <source>9</source>
        <translation>9</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Mars Contrast Sensitivity Result (logCS)</source>
        <translation>Mars Contrast Sensitivity Result (logCS)</translation>
    </message>
    <message>
        <source>Mars Records</source>
        <translation>Mars Records</translation>
    </message>
    <message>
        <source>logCS %1</source>
        <translation>logCS %1</translation>
    </message>
    <message>
        <source>%1/%2</source>
        <translation>%1/%2</translation>
    </message>
    <message>
        <source>Below measurable (Reduced)</source>
        <translation>Below measurable (Reduced)</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation>%1 - %2</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Reduced</source>
        <translation>Reduced</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>logCS (L / R)</source>
        <translation>logCS (L / R)</translation>
    </message>
</context>
</TS>
