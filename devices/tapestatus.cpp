// Decoding of every outcome of a tape command into one result code, the names of the code's
// fields, the trace and the time helpers of the tape library.
#include "devices/tapescsi.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// Turns the outcome of a tape command into a 32-bit code of three byte-wide fields, and turns such
// a code back into text. A request that failed goes through ScsiStatusReturn, which fills the two
// low fields; sense data goes through ScsiStatusSenseKey, which fills all three with the help of
// two smaller decoders. ScsiStatusName and ScsiError read the same constant tables in the other
// direction, so a code added to a decoder needs its name there too. The only mutable state is this
// flag: while it is 0, ScsiError prints nothing. The time helpers at the end stand apart from the
// decoding.
int ScsiIfDebugEnableFlag = 0;

namespace {

// Wildcard for the ASCQ column. It is negative so that it cannot equal a real qualifier, which is
// one byte, 0 to 255.
constexpr int kAny = -1;

// One pair of additional sense code and qualifier with its one-byte code. The code is stored
// unshifted; ScsiStatusSenseAddn moves it to bits 8-15.
struct AddnSense {
    int asc, ascq;
    uint32_t code;
    const char* name;
};

// Searched in order: the first row with the ASC whose ASCQ matches (or is any) gives the code.
const AddnSense kAddnSense[] = {
    {0x00, 0x00, 0x02, "SCSI_S_AS_NO_ADDN_SENSE"},
    {0x00, 0x01, 0x03, "SCSI_S_AS_FILEMARK_DETECT"},
    {0x00, 0x02, 0x04, "SCSI_S_AS_EOP_EOM"},
    {0x00, 0x03, 0x05, "SCSI_S_AS_SETMARK_DETECTED"},
    {0x00, 0x04, 0x06, "SCSI_S_AS_BOP_BOM"},
    {0x00, 0x05, 0x07, "SCSI_S_AS_EOD"},
    {0x00, 0x06, 0x08, "SCSI_S_AS_IO_PROC_TERM"},
    {0x03, 0x00, 0x09, "SCSI_S_AS_WRITE_FAULT"},
    {0x03, 0x01, 0x0A, "SCSI_S_AS_NO_WRITE_CURRENT"},
    {0x03, 0x02, 0x0B, "SCSI_S_AS_EXCESS_WR_ERRS"},
    {0x04, 0x00, 0x0C, "SCSI_S_AS_NREADY_NCAUSE"},
    {0x04, 0x01, 0x0D, "SCSI_S_AS_BECOMING_READY"},
    {0x04, 0x02, 0x0E, "SCSI_S_AS_LUN_NREADY_INIT"},
    {0x04, 0x03, 0x0F, "SCSI_S_AS_NREADY_MANUAL_REQ"},
    {0x04, 0x04, 0x10, "SCSI_S_AS_LUN_NREADY_FORMAT"},
    {0x05, 0x00, 0x11, "SCSI_S_AS_NRESPOND_SELECT"},
    {0x07, 0x00, 0x12, "SCSI_S_AS_MULT_DEV_SELEC"},
    {0x08, 0x00, 0x13, "SCSI_S_AS_COMMS_FAILURE"},
    {0x08, 0x01, 0x14, "SCSI_S_AS_COMMS_TIMEOUT"},
    {0x08, 0x02, 0x15, "SCSI_S_AS_COMMS_PARITY_ERR"},
    {0x09, 0x00, 0x16, "SCSI_S_AS_TRACK_FOLLOW_ERR"},
    {0x0C, 0x00, 0x17, "SCSI_S_AS_WRITE_ERROR"},
    {0x11, 0x00, 0x18, "SCSI_S_AS_UNREC_READ_ERROR"},
    {0x11, 0x01, 0x19, "SCSI_S_AS_READ_RETRY_EXCEED"},
    {0x11, 0x02, 0x1A, "SCSI_S_AS_TOO_LONG_NCORRECT"},
    {0x11, 0x03, 0x1B, "SCSI_S_AS_MULT_READ_ERROR"},
    {0x11, 0x08, 0x1C, "SCSI_S_AS_INCOMPLETE_BLOCK"},
    {0x11, 0x09, 0x1D, "SCSI_S_AS_NO_GAP_FOUND"},
    {0x11, 0x0A, 0x1E, "SCSI_S_AS_MISCORRECT_ERROR"},
    {0x14, 0x00, 0x1F, "SCSI_S_AS_ENTITY_NFOUND"},
    {0x14, 0x01, 0x20, "SCSI_S_AS_RECORD_NFOUND"},
    {0x14, 0x02, 0x21, "SCSI_S_AS_FM_NOT_FOUND"},
    {0x14, 0x03, 0x22, "SCSI_S_AS_EOD_NOT_FOUND"},
    {0x15, 0x00, 0x23, "SCSI_S_AS_RANDOM_POSN_ERROR"},
    {0x15, 0x01, 0x24, "SCSI_S_AS_MECH_POSN_ERROR"},
    {0x15, 0x02, 0x25, "SCSI_S_AS_POSN_ERROR_READ"},
    {0x17, 0x00, 0x26, "SCSI_S_AS_RECOV_NERR_COR"},
    {0x17, 0x01, 0x27, "SCSI_S_AS_RECOV_RETRY"},
    {0x17, 0x02, 0x28, "SCSI_S_AS_POS_HEAD_OFFSET"},
    {0x17, 0x03, 0x29, "SCSI_S_AS_NEG_HEAD_OFFSET"},
    {0x18, 0x00, 0x2A, "SCSI_S_AS_RECOV_ERR_COR"},
    {0x1A, 0x00, 0x2B, "SCSI_S_AS_PARAM_LIST_LEN_ERR"},
    {0x1B, 0x00, 0x2C, "SCSI_S_AS_SYNCH_DATA_TRANS"},
    {0x20, 0x00, 0x2D, "SCSI_S_AS_INVALID_OPCODE"},
    {0x21, 0x00, 0x2E, "SCSI_S_AS_BLK_ADDR_NRANGE"},
    {0x24, 0x00, 0x2F, "SCSI_S_AS_FIELD_IN_CDB"},
    {0x25, 0x00, 0x30, "SCSI_S_AS_LOG_UNIT_NSUPPORT"},
    {0x26, 0x00, 0x31, "SCSI_S_AS_INV_FLD_PARAM_LIST"},
    {0x26, 0x01, 0x32, "SCSI_S_AS_PARAM_NSUPPORT"},
    {0x26, 0x02, 0x33, "SCSI_S_AS_PARAM_VAL_ERR"},
    {0x26, 0x03, 0x34, "SCSI_S_AS_THRSH_PARM_NSPPRT"},
    {0x27, 0x00, 0x35, "SCSI_S_AS_WRITE_PROTECT"},
    {0x28, 0x00, 0x36, "SCSI_S_AS_MEDIUM_CHANGE"},
    {0x29, 0x00, 0x37, "SCSI_S_AS_BUS_RESET"},
    {0x2A, 0x00, 0x38, "SCSI_S_AS_PARAM_CHANGE"},
    {0x2A, 0x01, 0x39, "SCSI_S_AS_MODE_PARAM_CHANGE"},
    {0x2A, 0x02, 0x3A, "SCSI_S_AS_LOG_PARAM_CHANGE"},
    {0x2B, 0x00, 0x3B, "SCSI_S_AS_NCOPY_NDISCONNECT"},
    {0x2C, 0x00, 0x3C, "SCSI_S_AS_CMD_SEQ_ERROR"},
    {0x2D, 0x00, 0x3D, "SCSI_S_AS_OVERWRITE_ERROR"},
    {0x2F, 0x00, 0x3E, "SCSI_S_AS_CMD_CLR_INITIATOR"},
    {0x30, 0x00, 0x3F, "SCSI_S_AS_INCOMPAT_MEDIUM"},
    {0x30, 0x01, 0x40, "SCSI_S_AS_UNKNOWN_FORMAT"},
    {0x30, 0x02, 0x41, "SCSI_S_AS_INCMPTBL_FORMAT"},
    {0x30, 0x03, 0x42, "SCSI_S_AS_CLEANING_CARTRDGE"},
    {0x31, 0x00, 0x43, "SCSI_S_AS_FORMAT_CORRUPT"},
    {0x33, 0x00, 0x44, "SCSI_S_AS_TAPE_LENGTH_ERROR"},
    {0x37, 0x00, 0x45, "SCSI_S_AS_ROUNDED_PARAMETER"},
    {0x39, 0x00, 0x46, "SCSI_S_AS_SAVE_PARM_NSUPPORT"},
    {0x3A, 0x00, 0x47, "SCSI_S_AS_MEDIUM_ABSENT"},
    {0x3B, 0x00, 0x48, "SCSI_S_AS_SEQ_POSN_ERROR"},
    {0x3B, 0x01, 0x49, "SCSI_S_AS_POSN_ERROR_AT_BOT"},
    {0x3B, 0x02, 0x4A, "SCSI_S_AS_POSN_ERROR_AT_EOM"},
    {0x3B, 0x08, 0x4B, "SCSI_S_AS_REPOSN_ERROR"},
    {0x3D, 0x00, 0x4C, "SCSI_S_AS_INVALID_IDENT_MSG"},
    {0x3E, 0x00, 0x4D, "SCSI_S_AS_SELF_CONFIG_NDONE"},
    {0x3F, 0x00, 0x4E, "SCSI_S_AS_OPER_CONDITN_CHNG"},
    {0x3F, 0x01, 0x4F, "SCSI_S_AS_MICROCODE_CHNG"},
    {0x3F, 0x02, 0x50, "SCSI_S_AS_OPER_DEFN_CHNG"},
    {0x3F, 0x03, 0x51, "SCSI_S_AS_INQUIRY_DATA_CHNG"},
    {0x40, kAny, 0x52, "SCSI_S_AS_DIAG_FAIL_COMPONENT"},
    {0x43, 0x00, 0x53, "SCSI_S_AS_MESSAGE_ERROR"},
    {0x44, 0x00, 0x54, "SCSI_S_AS_INTERNAL_TARGET"},
    {0x45, 0x00, 0x55, "SCSI_S_AS_SELECT_FAILURE"},
    {0x46, 0x00, 0x56, "SCSI_S_AS_SOFT_RESET_ERROR"},
    {0x47, 0x00, 0x57, "SCSI_S_AS_SCSI_PARITY_ERROR"},
    {0x48, 0x00, 0x58, "SCSI_S_AS_INITIATOR_MSG_ACK"},
    {0x49, 0x00, 0x59, "SCSI_S_AS_INVALID_MSG_ERROR"},
    {0x4A, 0x00, 0x5A, "SCSI_S_AS_CMD_PHASE_ERROR"},
    {0x4B, 0x00, 0x5B, "SCSI_S_AS_DATA_PHASE_ERROR"},
    {0x4C, 0x00, 0x5C, "SCSI_S_AS_FAIL_SELF_CONFIG"},
    {0x4E, 0x00, 0x5D, "SCSI_S_AS_OVERLAP_COMMANDS"},
    {0x50, 0x00, 0x5E, "SCSI_S_AS_WRITE_APPEND_ERROR"},
    {0x50, 0x01, 0x5F, "SCSI_S_AS_WRITE_APPEND_POSN"},
    {0x50, 0x02, 0x60, "SCSI_S_AS_POSN_ERROR_TIMING"},
    {0x51, 0x00, 0x61, "SCSI_S_AS_ERASE_FAIL"},
    {0x53, 0x00, 0x62, "SCSI_S_AS_MEDIA_LOAD_EJECT"},
    {0x53, 0x01, 0x63, "SCSI_S_AS_UNLOAD_FAIL"},
    {0x53, 0x02, 0x64, "SCSI_S_AS_REMOVAL_PREVENTED"},
    {0x5A, 0x00, 0x65, "SCSI_S_AS_OPER_REQUEST"},
    {0x5A, 0x01, 0x66, "SCSI_S_AS_OPER_REMOVE"},
    {0x5A, 0x02, 0x67, "SCSI_S_AS_OPER_WRITE_PROTECT"},
    {0x5A, 0x03, 0x68, "SCSI_S_AS_OPER_WRITE_PERMIT"},
    {0x5B, 0x00, 0x69, "SCSI_S_AS_LOG_EXCEPTION"},
    {0x5B, 0x01, 0x6A, "SCSI_S_AS_THRESH_CONDITION"},
    {0x5B, 0x02, 0x6B, "SCSI_S_AS_LOG_COUNTER_MAX"},
    {0x5B, 0x03, 0x6C, "SCSI_S_AS_LOG_LIST_EXHAUST "},
};
// The codes run without a gap from 0x02 to 0x6C, which is 107 rows, and the name lookups use code
// - 2 as the row index. A row inserted in the middle or left out would shift every later name.
// This check catches a changed count but not a changed order, so new rows belong at the end, and
// the upper bound 0x6C00 in ScsiStatusName and ScsiError must move with them.
static_assert(sizeof kAddnSense / sizeof kAddnSense[0] == 107);

// A name for one value of one field. The value is kept in its place within the code, so it
// compares directly with code & mask and needs no shift.
struct Name {
    uint32_t mask, value;
    const char* name;
};

// Searched linearly up to the row with the null name, which must stay last. For the mask 0xFF00 it
// holds just the values that kAddnSense lacks: 0x0100 and the status-byte classes 0x8000 to
// 0x8400. The value 0x26 has two rows because two library statuses share it: ScsiStatusName
// returns the first, while ScsiError prints both.
const Name kStatusNames[] = {
    {0xFF, 0x00, "SCSI_S_OK"},
    {0xFF, 0x01, "SCSI_S_DEBUG_ERROR"},
    {0xFF, 0x02, "SCSI_S_UNIT_BUSY"},
    {0xFF, 0x03, "SCSI_S_UNIT_RESERVE"},
    {0xFF, 0x04, "SCSI_S_CMD_UNIMPLEMENTED"},
    {0xFF, 0x05, "SCSI_S_WRITEFILE_UNIXOPEN_ERROR"},
    {0xFF, 0x06, "SCSI_S_WRITEFILE_UNIXREAD_ERROR"},
    {0xFF, 0x07, "SCSI_S_READFILE_UNIXOPEN_ERROR"},
    {0xFF, 0x08, "SCSI_S_READFILE_UNIXWRITE_ERROR"},
    {0xFF, 0x09, "SCSI_S_IOCTL_DS_CONF_ERROR"},
    {0xFF, 0x0A, "SCSI_S_OPEN_ERROR"},
    {0xFF, 0x10, "SCSI_S_INQUIRY_ERROR"},
    {0xFF, 0x11, "SCSI_S_LOAD_ERROR"},
    {0xFF, 0x12, "SCSI_S_LOCATE_ERROR"},
    {0xFF, 0x13, "SCSI_S_READ_ERROR"},
    {0xFF, 0x14, "SCSI_S_READPOSITION_ERROR"},
    {0xFF, 0x15, "SCSI_S_REMOVALALLOW_ERROR"},
    {0xFF, 0x16, "SCSI_S_REMOVALPREVENT_ERROR"},
    {0xFF, 0x17, "SCSI_S_REWIND_ERROR"},
    {0xFF, 0x18, "SCSI_S_REQUESTSENSE_ERROR"},
    {0xFF, 0x19, "SCSI_S_TESTUNITREADY_ERROR"},
    {0xFF, 0x1A, "SCSI_S_WRITE_ERROR"},
    {0xFF, 0x1B, "SCSI_S_SPACE_ERROR"},
    {0xFF, 0x1C, "SCSI_S_LOGSELECT_ERROR"},
    {0xFF, 0x1D, "SCSI_S_UNLOAD_ERROR"},
    {0xFF, 0x1E, "SCSI_S_MODESENSE_ERROR"},
    {0xFF, 0x1F, "SCSI_S_BLOCK_LENGTH_0"},
    {0xFF, 0x20, "SCSI_S_RESET_ERROR"},
    {0xFF, 0x21, "SCSI_S_RELEASEUNIT_ERROR"},
    {0xFF, 0x22, "SCSI_S_RESERVEUNIT_ERROR"},
    {0xFF, 0x23, "SCSI_S_LOGSENSE_ERROR"},
    {0xFF, 0x24, "SCSI_S_SENDDIAG_ERROR"},
    {0xFF, 0x25, "SCSI_S_RECEIVEDIAG_ERROR"},
    {0xFF, 0x26, "SCSI_S_UNSUPPORTED_DEVICE_TYPE"},
    {0xFF, 0x26, "SCSI_S_MODESELECT_ERROR"},
    {0xFF, 0x27, "SCSI_S_TRANSFERWIDTH_ERROR"},
    {0xFF, 0x28, "SCSI_S_DSSETFLAG_ERROR"},
    {0xFF, 0x29, "SCSI_S_DSCLRFLAG_ERROR"},
    {0xFF, 0x2A, "SCSI_S_MALLOC_ERROR"},
    {0xFF, 0x2B, "SCSI_S_WRITE_LENGTH_0"},
    {0xFF, 0x2C, "SCSI_S_READ_LENGTH_0"},
    {0xFF, 0x2D, "SCSI_READBLKLIMIT_ERROR"},
    {0xFF, 0x30, "SCSI_S_DSRT_DEVSCSI"},
    {0xFF, 0x31, "SCSI_S_DSRT_MULT"},
    {0xFF, 0x32, "SCSI_S_DSRT_CANCEL"},
    {0xFF, 0x33, "SCSI_S_DSRT_REVCODE"},
    {0xFF, 0x34, "SCSI_S_DSRT_AGAIN"},
    {0xFF, 0x35, "SCSI_S_DSRT_HOST"},
    {0xFF, 0x36, "SCSI_S_DSRT_NOSEL"},
    {0xFF, 0x37, "SCSI_S_DSRT_SHORT"},
    {0xFF, 0x38, "SCSI_S_DSRT_OK"},
    {0xFF, 0x39, "SCSI_S_DSRT_SENSE"},
    {0xFF, 0x3A, "SCSI_S_DSRT_NOSENSE"},
    {0xFF, 0x3B, "SCSI_S_DSRT_TIMEOUT"},
    {0xFF, 0x3C, "SCSI_S_DSRT_LONG"},
    {0xFF, 0x3D, "SCSI_S_DSRT_PROTO"},
    {0xFF, 0x3E, "SCSI_S_DSRT_EBSY"},
    {0xFF, 0x3F, "SCSI_S_DSRT_REJECT"},
    {0xFF, 0x40, "SCSI_S_DSRT_PARITY"},
    {0xFF, 0x41, "SCSI_S_DSRT_MEMORY"},
    {0xFF, 0x42, "SCSI_S_DSRT_CMDO"},
    {0xFF, 0x43, "SCSI_S_DSRT_STAI"},
    {0xFF, 0x44, "SCSI_S_DSRT_UNIMPL"},
    {0xFF, 0x45, "SCSI_S_DSRT_UNKNOWN"},
    {0xFF, 0x60, "SCSI_S_SK_NOT_READY"},
    {0xFF, 0x61, "SCSI_S_SK_MEDIUM_ERROR"},
    {0xFF, 0x62, "SCSI_S_SK_HARDWARE_ERROR"},
    {0xFF, 0x63, "SCSI_S_SK_ILLEGAL_REQUEST"},
    {0xFF, 0x64, "SCSI_S_SK_UNIT_ATTENTION"},
    {0xFF, 0x65, "SCSI_S_SK_DATA_PROTECT"},
    {0xFF, 0x66, "SCSI_S_SK_BLANK_CHECK"},
    {0xFF, 0x67, "SCSI_S_SK_CMD_ABORT"},
    {0xFF, 0x68, "SCSI_S_SK_VOLUME_OVERFLOW"},
    {0xFF, 0x69, "SCSI_S_SK_UNDEFINED"},
    {0xFF00, 0x0100, "SCSI_S_AS_ADDN_SENSE_UNDEFINED"},
    {0xFF00, 0x8000, "SCSI_S_SBYTE_APPEND_UNDEFINED"},
    {0xFF00, 0x8100, "SCSI_S_SBYTE_APPEND_OK"},
    {0xFF00, 0x8200, "SCSI_S_SBYTE_APPEND_UNIT_BUSY"},
    {0xFF00, 0x8300, "SCSI_S_SBYTE_APPEND_UNIT_RESERVE"},
    {0xFF00, 0x8400, "SCSI_S_SBYTE_APPEND_CHECK"},
    {0xFF0000, 0x000000, "SCSI_S_RC_00_00_SUCCESS"},
    {0xFF0000, 0x010000, "SCSI_S_RC_01_01_ABORT"},
    {0xFF0000, 0x020000, "SCSI_S_RC_02_NOTHING_TO_ABORT"},
    {0xFF0000, 0x030000, "SCSI_S_RC_03_MSI_HANDSHAKE_FAULT"},
    {0xFF0000, 0x040000, "SCSI_S_RC_04_MSI_CMD_OUT_OF_SEQ"},
    {0xFF0000, 0x050000, "SCSI_S_RC_05_OPERATION_TIMEOUT"},
    {0xFF0000, 0x060000, "SCSI_S_RC_06_DATA_PATH_FAULT"},
    {0xFF0000, 0x070000, "SCSI_S_RC_07_UNSUPPORT_CARTRIDGE"},
    {0xFF0000, 0x080000, "SCSI_S_RC_08_UNCORRECT_DATA_ERROR"},
    {0xFF0000, 0x090000, "SCSI_S_RC_09_WRITE_PROTECT"},
    {0xFF0000, 0x0A0000, "SCSI_S_RC_0A_NO_CARTRIDGE"},
    {0xFF0000, 0x0B0000, "SCSI_S_RC_0B_READ_AFTER_WRITE_FAULT"},
    {0xFF0000, 0x0C0000, "SCSI_S_RC_0C_R_W_POSN_NOT_ESTABLISHED"},
    {0xFF0000, 0x0D0000, "SCSI_S_RC_0D_ADDR_INCONSISTENT"},
    {0xFF0000, 0x0E0000, "SCSI_S_RC_0E_VOLUME_INFO_NOT_FOUND"},
    {0xFF0000, 0x0F0000, "SCSI_S_RC_0F_SUBAREA_RECOVERY_FAULT"},
    {0xFF0000, 0x100000, "SCSI_S_RC_10_EOM_ENCOUNTERED"},
    {0xFF0000, 0x110000, "SCSI_S_RC_11_EOR_ENCOUNTERED"},
    {0xFF0000, 0x120000, "SCSI_S_RC_12_RESERVE_CODE_NO_INFO"},
    {0xFF0000, 0x130000, "SCSI_S_RC_13_FATAL_MSI_INTERNAL_ERROR"},
    {0xFF0000, 0x140000, "SCSI_S_RC_14_REFERENCE_NUMBER_NOT_FOUND"},
    {0xFF0000, 0x150000, "SCSI_S_RC_15_BLOCK_NOT_VALIDATED"},
    {0xFF0000, 0x160000, "SCSI_S_RC_16_INVALID_MSI_CMD_PARAMETER"},
    {0xFF0000, 0x170000, "SCSI_S_RC_17_LINEAR_TRACK_FAULT"},
    {0xFF0000, 0x180000, "SCSI_S_RC_18_ENGAGEMENT_SERVO_FAULT"},
    {0xFF0000, 0x190000, "SCSI_S_RC_19_TAPE_MOTION_SERVO_FAULT"},
    {0xFF0000, 0x1A0000, "SCSI_S_RC_1A_TM_COMMS_DOWN"},
    {0xFF0000, 0x1B0000, "SCSI_S_RC_1B_EEW_ENCOUNTERED"},
    {0xFF0000, 0x1C0000, "SCSI_S_RC_1C_EMW_ENCOUNTERED"},
    {0xFF0000, 0x1D0000, "SCSI_S_RC_1D_EOP_ENCOUNTERED"},
    {0xFF0000, 0x1E0000, "SCSI_S_RC_1E_EOT_ENCOUNTERED"},
    {0xFF0000, 0x1F0000, "SCSI_S_RC_1F_BOT_ENCOUNTERED"},
    {0xFF0000, 0x200000, "SCSI_S_RC_20_INVALID_TAPE_FORMAT"},
    {0xFF0000, 0x210000, "SCSI_S_RC_21_BUILT_IN_TEST_FAILURE"},
    {0xFF0000, 0x270000, "SCSI_S_RC_27_NON_RECORDING_DETECTED"},
    {0xFF0000, 0x280000, "SCSI_S_RC_28_PHYSICAL_BLOCK_CMD_DONE"},
    {0xFF0000, 0x290000, "SCSI_S_RC_29_MISSED_PREPOSITION"},
    {0xFF0000, 0x2A0000, "SCSI_S_RC_2A_BEYOND_SEARCH_TARGE"},
    {0xFF0000, 0x2B0000, "SCSI_S_RC_2B_TARGET_WRONG_POSITION"},
    {0xFF0000, 0x2C0000, "SCSI_S_RC_2C_UNSUPPORTED_CONFIG"},
    {0xFF0000, 0x2D0000, "SCSI_S_RC_2D_ENVIRONMENTAL_FAULT"},
    {0xFF0000, 0x2E0000, "SCSI_S_RC_2E_UNABLE_TO_REWRITE"},
    {0xFF0000, 0x800000, "SCSI_S_RC_1000_SCSI_DATA_TRUNCATE"},
    {0xFF0000, 0x810000, "SCSI_S_RC_2000_RS_TIMEOUT"},
    {0xFF0000, 0x820000, "SCSI_S_RC_2100_RS_COMMAND_ERROR"},
    {0xFF0000, 0x830000, "SCSI_S_RC_2200_IO_NOT_READY"},
    {0xFF0000, 0x840000, "SCSI_S_RC_2300_RS_OUT_OF_SYNC"},
    {0xFF0000, 0x850000, "SCSI_S_RC_2400_RS_BASE_CHANGE_ERROR"},
    {0xFF0000, 0x860000, "SCSI_S_RC_3000_MSI_ASSERTION_ERROR"},
    {0xFF0000, 0x870000, "SCSI_S_RC_4000_MSI_COMMS_DOWN"},
    {0, 0, nullptr},
};

// Device result codes the drive reserves: all read as "reserved, no information".
struct Range {
    // Both ends are inclusive.
    int low, high;
};
// The gaps between the ranges matter as much as the ranges. From 0x1000 upwards the single values
// left out are exactly the eight that Scsi16BitTo8BitRC maps to 0x80-0x87; below that, the values
// left out fit in one byte and stand for themselves. A new wide code therefore needs a gap here as
// well as an entry there.
const Range kReservedResultCodes[] = {
    {0x0012, 0x0012}, {0x0022, 0x0026}, {0x002F, 0x0FFF}, {0x1001, 0x1FFF},
    {0x2001, 0x20FF}, {0x2101, 0x21FF}, {0x2201, 0x22FF}, {0x2301, 0x23FF},
    {0x2401, 0x2FFF}, {0x3001, 0x3FFF}, {0x4001, 0xFFFF},
};

} // namespace

// Composes the code for a request that failed in the pass-through: its return code picks bits 0-7
// and the status byte picks bits 8-15. Bits 16-23 stay 0, since no device result code is at hand.
// For example ret 0x31 with status 0x00 gives 0x3B | 0x8100 = 0x813B. The result is never 0.
uint32_t ScsiStatusReturn(int ret, int statusByte) {
    // The targets 0x30 to 0x44 lie clear of the library's step values, which end at 0x2D, and of
    // the sense key values, which start at 0x60, so the low byte alone tells which kind of failure
    // it was.
    static const struct {
        int from;
        uint32_t to;
    } map[] = {{0x20, 0x44}, {0x21, 0x43}, {0x22, 0x42}, {0x23, 0x41}, {0x24, 0x40}, {0x25, 0x3F},
               {0x26, 0x3E}, {0x27, 0x3D}, {0x30, 0x3C}, {0x31, 0x3B}, {0x32, 0x3A}, {0x33, 0x39},
               {0x34, 0x38}, {0x35, 0x37}, {0x36, 0x36}, {0x37, 0x35}, {0x43, 0x34}, {0x44, 0x33},
               {0x45, 0x32}, {0x46, 0x31}, {0x47, 0x30}};
    // Stays in force for a return code without a row. That includes 0, so this function is meant
    // for requests already known to have failed.
    uint32_t low = 0x45;
    for (const auto& m : map)
        if (m.from == ret) low = m.to;
    return low | ScsiStatusSbyteAppend(statusByte);
}

// Classes the status byte into bits 8-15. The classes start at 0x80, above the highest additional
// sense code 0x6C, so both kinds can share the field without being confused. The byte is compared
// whole: a value with extra bits set, or the -1 of a command that was not issued, falls to the
// undefined class 0x8000.
uint32_t ScsiStatusSbyteAppend(int statusByte) {
    switch (statusByte) {
    case 0x00:
    case 0x10:
    case 0x22:
        return 0x8100;
    case 0x02:
        return 0x8400;
    case 0x08:
        return 0x8200;
    case 0x18:
        return 0x8300;
    default:
        return 0x8000;
    }
}

// An ASC that is listed with other qualifiers does not fall back to its 0x00 row: 0x04/0x01 gives
// 0x0D00, but 0x04/0x09 gives 0x0100, undefined. Only ASC 0x40 accepts any qualifier. Sense
// 0x00/0x00 gives 0x0200, so the return value is never 0.
uint32_t ScsiStatusSenseAddn(int asc, int ascq) {
    for (const AddnSense& a : kAddnSense)
        if (a.asc == asc && (a.ascq == kAny || a.ascq == ascq)) return a.code << 8;
    return 0x0100;
}

// Squeezes a device code into one byte. The eight wide codes become 0x80 plus their index, so
// 0x2200 at index 3 gives 0x83; plain truncation would turn it into 0, which reads as success.
// Other values just lose their high byte, so reserved codes have to be filtered out first, as
// ScsiStatusResultCode does. The loop bound is a literal 8 and must follow the size of the table.
uint32_t Scsi16BitTo8BitRC(int deviceCode) {
    static const int wide[] = {0x1000, 0x2000, 0x2100, 0x2200, 0x2300, 0x2400, 0x3000, 0x4000};
    for (uint32_t i = 0; i < 8; ++i)
        if (wide[i] == deviceCode) return 0x80 + i;
    return uint32_t(deviceCode) & 0xFF;
}

// The reserved ranges are tested before narrowing, because truncation would disguise a reserved
// code as a real one: 0x1005 would become 0x05, the operation timeout, instead of 0x120000.
uint32_t ScsiStatusResultCode(int deviceCode) {
    for (const Range& r : kReservedResultCodes)
        if (deviceCode >= r.low && deviceCode <= r.high) return 0x12u << 16;
    return Scsi16BitTo8BitRC(deviceCode) << 16;
}

// Composes the code from sense data, one field per source. For example key 0x2, sense 0x3A/0x00
// and device code 0x0A give 0x60 | 0x4700 | 0x0A0000 = 0x0A4760. Because the additional sense part
// is never 0, neither is the result, even for key 0 with no additional sense.
uint32_t ScsiStatusSenseKey(int senseKey, int asc, int ascq, int deviceCode) {
    uint32_t low;
    // The sense key is the low half of its byte in the sense data; the upper bits carry the
    // filemark, end-of-medium and incorrect-length flags and must not affect the choice.
    switch (senseKey & 0x0F) {
    case 0x0:
    // Recovered error counts like no sense: the command completed, so the low field reports no
    // failure.
    case 0x1:
        low = 0;
        break;
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7:
    case 0x8:
        // Keys 2 to 8 map in order to 0x60 to 0x66, so key 0x3, medium error, gives 0x61.
        low = 0x60 + uint32_t(senseKey & 0x0F) - 2;
        break;
    case 0xB:
        low = 0x67;
        break;
    case 0xD:
        low = 0x68;
        break;
    // Reached by the keys 0x9, 0xA, 0xC, 0xE and 0xF.
    default:
        low = 0x69;
    }
    return low | ScsiStatusSenseAddn(asc, ascq) | ScsiStatusResultCode(deviceCode);
}

uint32_t ScsiStatusIfReturn(uint32_t code) {
    if (code) ScsiError(nullptr, code, "ScsiStatusIfReturn: not implemented.");
    return code;
}

// Names a single field, not a whole code: the mask must be 0xFF, 0xFF00 or 0xFF0000 and the value
// already cut out with it. With mask 0xFF00, 0x4700 takes row 0x47 - 2 = 69 of kAddnSense. Returns
// a static string, or null when the value has no name, so the caller must check before printing.
const char* ScsiStatusName(uint32_t mask, uint32_t value) {
    if (mask == 0xFF00 && value >= 0x0200 && value <= 0x6C00)
        return kAddnSense[(value >> 8) - 2].name;
    for (const Name* n = kStatusNames; n->name; ++n)
        if (n->mask == mask && n->value == value) return n->name;
    return nullptr;
}

// Prints the message, then a line for each named field of the code, then errno. The device is not
// used, so null is accepted, as ScsiStatusIfReturn relies on. The return value is 0 in every case
// and says nothing about the code.
int ScsiError(ScsiDevice*, uint32_t code, const char* format, ...) {
    if (!ScsiIfDebugEnableFlag) return 0;
    // Taken before any output, since the stdio calls below may change errno themselves.
    const int savedErrno = errno;
    std::fputs("ScsiError: [", stdout);
    va_list ap;
    va_start(ap, format);
    std::vprintf(format, ap);
    va_end(ap);
    std::fputs("]\n", stdout);
    if (code) {
        std::printf("ScsiError: translating r_status(0x%x):\n", code);
        // Every name of a field that is set; a field of 0 is never named.
        for (const uint32_t mask : {0xFFu, 0xFF00u, 0xFF0000u}) {
            const uint32_t field = code & mask;
            if (!field) continue;
            // These names live only in kAddnSense, so the loop below adds no second line for them.
            if (mask == 0xFF00 && field >= 0x0200 && field <= 0x6C00)
                std::printf("%08x %s\n", field, kAddnSense[(field >> 8) - 2].name);
            for (const Name* n = kStatusNames; n->name; ++n)
                if (n->mask == mask && n->value == field) std::printf("%08x %s\n", field, n->name);
        }
    }
    // This is whatever errno held on entry. Successful calls do not usually clear it, so the value
    // may stem from something earlier than the command being traced.
    if (savedErrno)
        std::printf("errno non-zero(%d): (%s)\n", savedErrno, std::strerror(savedErrno));
    // Pushes the trace out at once, so that it is not left in the buffer if the process dies in a
    // later command.
    std::fflush(stdout);
    return 0;
}

// The dumps print nothing: the trace above is what the library tells.
int ScsiDebugPrintBlkDescr(ScsiDevice*) {
    return 0;
}
int ScsiDebugPrintBlockLimit(ScsiDevice*) {
    return 0;
}
int ScsiDebugPrintConfigData(ScsiDevice*) {
    return 0;
}
int ScsiDebugPrintDsreq(ScsiDsReq*) {
    return 0;
}
int ScsiDebugPrintHexBuffer(const void*, int) {
    return 0;
}
int ScsiDebugPrintInquiry(ScsiDevice*) {
    return 0;
}
void ScsiDebugPrintLogPage(ScsiDevice*) {}
void ScsiDebugPrintModePage(ScsiDevice*) {}
int ScsiDebugPrintModeSense(ScsiDevice*) {
    return 0;
}
int ScsiDebugPrintPosition(ScsiDevice*) {
    return 0;
}
int ScsiDebugPrintSense(ScsiDevice*) {
    return 0;
}

// Fills the caller's record and returns the same pointer, so the call can stand inside an
// expression. A failure shows only in the printed message, which does not depend on the trace
// flag.
timeval* TimestampNow(timeval* t) {
    if (gettimeofday(t, nullptr) != 0) std::printf("TimestampNow: gettimeofday failed.\n");
    return t;
}

// Returns a minus b in milliseconds, positive when a is the later time. The times come from the
// wall clock, so setting the clock between two readings shifts the result and can make it
// negative.
long TimestampDiffMsec(const timeval* a, const timeval* b) {
    long sec = long(a->tv_sec - b->tv_sec);
    long usec = long(a->tv_usec - b->tv_usec);
    // Give both parts one sign before they are added.
    if (sec > 0 && usec < 0) {
        // The integer division below rounds toward zero, so mixed signs would lose the borrow: 1 s
        // and -1 us would give 1000 + 0 = 1000. Rewritten as 0 s and 999999 us it gives 999. The
        // branch below mirrors this for negative differences, and a difference of 0 s needs
        // neither.
        --sec;
        usec += 1000000;
    } else if (sec < 0 && usec > 0) {
        ++sec;
        usec -= 1000000;
    }
    return sec * 1000 + usec / 1000;
}
