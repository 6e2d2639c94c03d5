<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ColorVisionDlg</name>
    <message>
        <source>%1 / %2 records</source>
        <translation>%1 / %2 records</translation>
    </message>
    <message>
        <source>%1 matching records</source>
        <translation>%1 matching records</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>(no name)</translation>
    </message>
    <message>
        <source>Abnormal only</source>
        <translation>Abnormal only</translation>
    </message>
    <message>
        <source>All test results are recorded.</source>
        <translation>All test results are recorded.</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>Birth date</translation>
    </message>
    <message>
        <source>Can't tell</source>
        <translation>Can't tell</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Circle</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>Circle triangle</source>
        <translation>Circle triangle</translation>
    </message>
    <message>
        <source>Color Vision Deficiency</source>
        <translation>Color Vision Deficiency</translation>
    </message>
    <message>
        <source>Color Vision Test</source>
        <translation>Color Vision Test</translation>
    </message>
    <message>
        <source>Color vision config not available</source>
        <translation>Color vision config not available</translation>
    </message>
    <message>
        <source>Conclusion</source>
        <translation>Conclusion</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Delete Records</source>
        <translation>Delete Records</translation>
    </message>
    <message>
        <source>Delete the selected %1 record(s)?</source>
        <translation>Delete the selected %1 record(s)?</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Failed to update records.</source>
        <translation>Failed to update records.</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>For reference only, not a medical diagnosis.</source>
        <translation>For reference only, not a medical diagnosis.</translation>
    </message>
    <message>
        <source>Image load failed</source>
        <translation>Image load failed</translation>
    </message>
    <message>
        <source>Item %1</source>
        <translation>Item %1</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>No records</source>
        <translation>No records</translation>
    </message>
    <message>
        <source>Normal Color Vision</source>
        <translation>Normal Color Vision</translation>
    </message>
    <message>
        <source>Not answered</source>
        <translation>Not answered</translation>
    </message>
    <message>
        <source>Nothing</source>
        <translation>Nothing</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Please select records to delete.</source>
        <translation>Please select records to delete.</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>Records reached the limit of %1.
Please clear old records in History.</source>
        <translation>Records reached the limit of %1.
Please clear old records in History.</translation>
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
        <source>Scissors circle</source>
        <translation>Scissors circle</translation>
    </message>
    <message>
        <source>Search name / date</source>
        <translation>Search name / date</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Sex</source>
        <translation>Sex</translation>
    </message>
    <message>
        <source>Square</source>
        <translation>Square</translation>
    </message>
    <message>
        <source>Square Triangle</source>
        <translation>Square Triangle</translation>
    </message>
    <message>
        <source>Storage Full</source>
        <translation>Storage Full</translation>
    </message>
    <message>
        <source>Teapot</source>
        <translation>Teapot</translation>
    </message>
    <message>
        <source>Test Records</source>
        <translation>Test Records</translation>
    </message>
    <message>
        <source>Test time</source>
        <translation>Test time</translation>
    </message>
    <message>
        <source>Total %1  Correct %2  Wrong %3</source>
        <translation>Total %1  Correct %2  Wrong %3</translation>
    </message>
    <message>
        <source>Triangle</source>
        <translation>Triangle</translation>
    </message>
    <message>
        <source>What figure do you see?</source>
        <translation>What figure do you see?</translation>
    </message>
    <message>
        <source>What number do you see?</source>
        <translation>What number do you see?</translation>
    </message>
    <message>
        <source>Wrong items:</source>
        <translation>Wrong items:</translation>
    </message>
</context>
</TS>
