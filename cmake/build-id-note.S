/* An empty GNU build-id note, filled after the link by cmake/fill-build-id: the cross
   compiler's linker writes none. The name is not .note.gnu.build-id, which that
   compiler drops from its inputs. */
	.section .note.quor.build-id,"a",%note
	.balign 4
	.long 4, 20, 3 /* name size, descriptor size, NT_GNU_BUILD_ID */
	.asciz "GNU"
	.zero 20
	.section .note.GNU-stack,"",%progbits
